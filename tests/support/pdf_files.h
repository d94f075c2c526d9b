#pragma once
// What a PDF file says, read with poppler's command-line tools.

#include <QString>

// The text of every page (pdftotext); "" when unreadable.
QString Pdf_Text(const QString& path);
// The page count (pdfinfo); 0 when unreadable.
int Pdf_Page_Count(const QString& path);
// The document's title (pdfinfo); "" when it has none or is unreadable.
QString Pdf_Title(const QString& path);
// The paper width of the first page in millimetres (pdfinfo); 0 when unreadable.
double Pdf_Paper_Width(const QString& path);
