/*
 * Keeps the process-wide XML reader and network share behind plain pointers, falling back to
 * objects that fail every call when none is installed. Installed objects are not owned, so they
 * must outlive their use or be reset first. Also assembles an element's full text from its own
 * text and its children.
 */
#include "core/archive/qd_sources.h"

#include <cerrno>
#include <cstring>

namespace {

class Missing_Reader final : public Xml_File_Reader {
public:
    bool Load(const QString&, Xml_Document&, QString& error) override {
        error = QStringLiteral("No XML reader installed");
        return false;
    }
    bool Parse(const QByteArray&, const QString& url, Xml_Document& document, QString& error) override {
        // Parse fails with the same message as Load.
        return Load(url, document, error);
    }
};

class Missing_Share final : public Network_Share {
public:
    // ENOSYS is non-zero, so Connect_to_Network_Resource treats it as a refused connection.
    int Connect(const QString&, const QString&, const QString&) override { return ENOSYS; }
    bool Read_File(const QString&, QByteArray&, QString& error) override {
        error = QString::fromLocal8Bit(std::strerror(ENOSYS));
        return false;
    }
};

Missing_Reader missing_reader;
Missing_Share missing_share;
Xml_File_Reader* active_reader = nullptr;
Network_Share* active_share = nullptr;

}  // namespace

Xml_File_Reader& Active_Xml_Reader() { return active_reader ? *active_reader : missing_reader; }

// Passing nullptr returns to the failing fallback.
void Set_Xml_Reader(Xml_File_Reader* reader) { active_reader = reader; }

Network_Share& Active_Network_Share() { return active_share ? *active_share : missing_share; }

void Set_Network_Share(Network_Share* share) { active_share = share; }

void Reset_QD_Sources() {
    active_reader = nullptr;
    active_share = nullptr;
}

namespace {

// Slices of Own_Text are interleaved with each child's text at Child_Positions: Own_Text "ab" with
// position 1 and a child of text "X" gives "aXb". Missing positions count as 0, and recursion runs
// as deep as the nesting.
void Append_Untrimmed_Text(const Xml_Element& element, QString& text) {
    qsizetype taken = 0;
    for (qsizetype k = 0; k < element.Children.size(); ++k) {
        const qsizetype at = k < element.Child_Positions.size() ? element.Child_Positions[k] : 0;
        text += QStringView(element.Own_Text).mid(taken, at - taken);
        taken = at;
        Append_Untrimmed_Text(element.Children[k], text);
    }
    text += QStringView(element.Own_Text).mid(taken);
}

bool Is_Xml_Blank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

// Trimming happens only after the whole text is assembled; blanks inside it are kept, and other
// Unicode spaces are never trimmed.
QString Xml_Element::Text() const {
    QString text;
    Append_Untrimmed_Text(*this, text);
    qsizetype first = 0, last = text.size();
    while (first < last && Is_Xml_Blank(text[first])) ++first;
    while (last > first && Is_Xml_Blank(text[last - 1])) --last;
    return text.mid(first, last - first);
}
