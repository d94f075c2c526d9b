#pragma once
// The texts a printed graph carries, whatever machine the cycle came from: each viewer turns its own
// report record into this, and one page layout prints it.

#include <QString>
#include <vector>

// One line of the text block: "Caption: value", the caption in bold; a line without caption is the
// value alone (the "Tc:... - Pc:..." items).
struct Graph_Page_Row {
    QString Caption;
    QString Value;
};

struct Graph_Page_Texts {
    QString Header;  // the "Graph Header" setting, above everything on page 1 ("" prints nothing)
    QString Title;   // the work-order line in large type on page 1
    // Page 1's text block under the title, column by column from the left.
    std::vector<std::vector<Graph_Page_Row>> Columns;
    QString Signature_Caption;  // a line to sign on, under the block ("" prints none)
    QString Time_Scale;         // under the plot on every page ("" prints nothing)
};

// The Greek capital delta that prefixes a temperature difference ("Δtmax: 001.2°C").
inline const QString kDelta_Sign = QStringLiteral("\u0394");
