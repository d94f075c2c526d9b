#pragma once
// Reading a network-attached sterilizer's report and sample files, once loaded as XML documents.
// Every error text names the document and is the message the import shows.

#include <QList>
#include <QString>
#include <cstdint>

#include "core/archive/qd_cycle_file.h"
#include "core/archive/qd_sources.h"

// The first child element of `Parent_Node` named `Tag_Name` (names are compared exactly): 0 with
// `Child_Node` set; 1 when there is none, with `Error_Text` = "Invalid file format: <" & Tag_Name &
// "> tag not found in " & the document's location.
int16_t Get_Xml_Child(const Xml_Document& document, const Xml_Element& Parent_Node, const QString& Tag_Name,
                      const Xml_Element*& Child_Node, QString& Error_Text);

// The elements at an absolute path of element names ("/root/AI"), in document order.
QList<const Xml_Element*> Select_Nodes(const Xml_Document& document, const QString& path);

// At most this many events are read from one report.
inline constexpr qsizetype kMax_QD_Events = 32767;

// The header, the footer's result and every "/root/" & `event_tag` element of a report. false with
// `error` set to the message of the first thing missing or out of range.
bool Read_QD_Report(const Xml_Document& document, const QString& event_tag, QD_Report& report, QString& error);

// One "/root/AI" element of a sample file. false with `error` set.
bool Read_QD_Sample(const Xml_Document& document, const Xml_Element& element, QD_Sample& sample, QString& error);

// The time of day in characters 12-13, 15-16 and 18-19 of a "dd/mm/yyyy hh:mm:ss" text, in
// seconds (a time beyond a day wraps round); 0 when those characters are not numbers.
int Local_Time_Seconds(const QString& local_col);
