/*
 * Turns raw document bytes into an Xml_Document. To_Utf8 decodes narrow encodings to UTF-8, while
 * UTF-16 and UTF-32 input goes to pugixml untouched for it to detect. After pugixml parses and the
 * single document element is checked, Convert copies the tree recursively into Xml_Element values,
 * joining each element's text and cdata into Own_Text and recording where its children sat in that
 * text. Element names are shared through one table, and nesting past kMax_Depth fails the whole
 * parse.
 */
#include "platform/xml_document.h"

#include <QStringDecoder>

#include <pugixml.hpp>

#include <string_view>
#include <unordered_map>

#include "core/common/code_page.h"

namespace {

// The document element is depth 1, so 32 nested levels pass and a 33rd is refused.
constexpr int kMax_Depth = 32;

bool Starts_With(const QByteArray& bytes, std::initializer_list<unsigned char> prefix) {
    // Bytes shorter than the prefix never match.
    if (bytes.size() < static_cast<qsizetype>(prefix.size())) return false;
    qsizetype i = 0;
    for (unsigned char byte : prefix)
        if (static_cast<unsigned char>(bytes[i++]) != byte) return false;
    return true;
}

// UTF-16 and UTF-32 by their byte-order mark or by the "<" of their first character: pugixml
// reads these itself.
bool Is_Wide_Encoding(const QByteArray& bytes) {
    // A UTF-32 little-endian mark starts with the UTF-16 little-endian one, so the two-byte test
    // covers it too.
    return Starts_With(bytes, {0xFE, 0xFF}) || Starts_With(bytes, {0xFF, 0xFE}) ||
           Starts_With(bytes, {0x00, 0x00, 0xFE, 0xFF}) || Starts_With(bytes, {0x00, 0x3C}) ||
           Starts_With(bytes, {0x3C, 0x00});
}

// The value of encoding="..." in the XML declaration, lower-cased; empty when there is none.
QByteArray Declared_Encoding(const QByteArray& bytes) {
    // Only a declaration at the very first byte counts; input with a UTF-8 mark never reaches
    // this.
    if (!bytes.startsWith("<?xml")) return QByteArray();
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0) return QByteArray();
    const QByteArray declaration = bytes.left(end);
    // The first "encoding" in the declaration is taken, and any run of spaces, tabs, line breaks
    // and equals signs after it is skipped. Example: encoding = 'Latin1' gives latin1.
    qsizetype at = declaration.indexOf("encoding");
    if (at < 0) return QByteArray();
    at += 8;
    while (at < declaration.size() && (declaration[at] == ' ' || declaration[at] == '=' || declaration[at] == '\t' ||
                                       declaration[at] == '\r' || declaration[at] == '\n'))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return QByteArray();
    const char quote = declaration[at];
    const qsizetype close = declaration.indexOf(quote, at + 1);
    if (close < 0) return QByteArray();
    return declaration.mid(at + 1, close - at - 1).trimmed().toLower();
}

// The document as UTF-8 bytes, from its declared encoding.
bool To_Utf8(const QByteArray& bytes, QByteArray& utf8, QString& error) {
    QByteArray body = bytes;
    QByteArray encoding;
    // A UTF-8 byte-order mark wins over any declaration and is stripped before parsing.
    if (Starts_With(bytes, {0xEF, 0xBB, 0xBF})) {
        body = bytes.mid(3);
        encoding = "utf-8";
    } else {
        encoding = Declared_Encoding(bytes);
    }
    if (encoding.isEmpty() || encoding == "utf-8" || encoding == "utf8" || encoding == "us-ascii" ||
        encoding == "ascii") {
        // The decoded text is only a validity check: the bytes themselves are passed on unchanged,
        // and ASCII is checked as UTF-8.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(body);
        if (decoder.hasError()) {
            error = QStringLiteral("Invalid UTF-8 text");
            return false;
        }
        utf8 = body;
        return true;
    }
    if (encoding == "iso-8859-1" || encoding == "iso_8859-1" || encoding == "latin1" || encoding == "latin-1" ||
        encoding == "l1") {
        utf8 = QString::fromLatin1(body).toUtf8();
        return true;
    }
    if (encoding == "windows-1252" || encoding == "cp1252" || encoding == "x-cp1252") {
        utf8 = From_Ansi(body).toUtf8();
        return true;
    }
    // Any other declared name is refused, not guessed.
    error = QStringLiteral("Unsupported encoding '%1'").arg(QString::fromLatin1(encoding));
    return false;
}

// UTF-16 units of valid UTF-8 text: one per sequence, two for the four-byte ones.
qsizetype Utf16_Length(const char* utf8) {
    qsizetype units = 0;
    // Example: "aé" is three bytes, a and then a two-byte sequence, giving 2 units; a four-byte
    // sequence counts 2 because it needs a surrogate pair.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p; ++p) {
        if ((*p & 0xC0) != 0x80) ++units;
        if (*p >= 0xF0) ++units;
    }
    return units;
}

// Element names repeat: each distinct name is made a QString once and shared by its elements.
using Name_Table = std::unordered_map<std::string_view, QString>;

// Copies an element and its descendants, each with its own text only.
bool Convert(const pugi::xml_node& node, Xml_Element& element, Name_Table& names, int depth, QString& error) {
    if (depth > kMax_Depth) {
        error = QStringLiteral("Elements nested too deep");
        return false;
    }
    const std::string_view name(node.name());
    auto known = names.find(name);
    // The keys view pugixml's own name storage, so the table must not outlive the pugi document;
    // Parse_Xml keeps both in the same scope.
    if (known == names.end()) known = names.emplace(name, QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))).first;
    element.Name = known->second;
    QByteArray text;
    qsizetype text_units = 0;
    QList<qsizetype> positions;
    for (const pugi::xml_node& child : node.children()) {
        switch (child.type()) {
            // Text and CDATA pieces are joined; comments, processing instructions and other nodes
            // are skipped and add nothing to the positions.
            case pugi::node_pcdata:
            case pugi::node_cdata:
                text += child.value();
                text_units += Utf16_Length(child.value());
                break;
            case pugi::node_element:
                // The child's position is the UTF-16 length of the text gathered so far. Example:
                // <a>ab<b/>c<d/></a> gives Own_Text abc and positions 2 and 3.
                positions.append(text_units);
                element.Children.append(Xml_Element());
                // A failure deep in the tree returns at once, carrying its error up through every
                // level.
                if (!Convert(child, element.Children.last(), names, depth + 1, error)) return false;
                break;
            default: break;
        }
    }
    // Without text no positions are kept; since positions never decrease, a last one of zero means
    // every child came before any text.
    if (!text.isEmpty()) {
        element.Own_Text = QString::fromUtf8(text);
        // Positions count UTF-16 units of the text before each child; text after the last child
        // alone needs none.
        if (positions.size() > 0 && positions.last() > 0) element.Child_Positions = std::move(positions);
    }
    return true;
}

}  // namespace

bool Parse_Xml(const QByteArray& bytes, const QString& url, Xml_Document& document, QString& error) {
    QByteArray utf8;
    pugi::xml_encoding encoding = pugi::encoding_utf8;
    const QByteArray* input = &utf8;
    if (Is_Wide_Encoding(bytes)) {
        // Wide input is handed over as read, and pugixml detects its encoding from the first
        // bytes.
        encoding = pugi::encoding_auto;
        input = &bytes;
    } else if (!To_Utf8(bytes, utf8, error)) {
        return false;
    }

    pugi::xml_document xml;
    const pugi::xml_parse_result result =
        xml.load_buffer(input->constData(), static_cast<size_t>(input->size()), pugi::parse_default, encoding);
    if (!result) {
        // For narrow input the offset counts bytes of the UTF-8 buffer, which differs from the
        // file's offset when Latin-1 or Windows-1252 text was converted.
        error = QStringLiteral("%1 at offset %2").arg(QString::fromUtf8(result.description())).arg(result.offset);
        return false;
    }
    // pugixml takes several top-level elements; a well-formed document has exactly one.
    int elements = 0;
    // Only element nodes are counted; other top-level nodes do not matter.
    for (const pugi::xml_node& node : xml.children())
        if (node.type() == pugi::node_element) ++elements;
    if (elements != 1) {
        error = QStringLiteral("Not one document element");
        return false;
    }

    // Built in a local, so a failure anywhere leaves the caller's document as it was.
    Xml_Document parsed;
    parsed.Url = url;
    Name_Table names;
    if (!Convert(xml.document_element(), parsed.Root, names, 1, error)) return false;
    document = std::move(parsed);
    return true;
}

bool Pugi_Xml_Reader::Load(const QString& path, Xml_Document& document, QString& error) {
    QByteArray bytes;
    // The path serves as the document's url.
    if (!Read_Report_File(path, bytes, error)) return false;
    return Parse_Xml(bytes, path, document, error);
}

bool Pugi_Xml_Reader::Parse(const QByteArray& bytes, const QString& url, Xml_Document& document, QString& error) {
    return Parse_Xml(bytes, url, document, error);
}
