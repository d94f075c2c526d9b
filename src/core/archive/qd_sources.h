#pragma once
// What the network-attached sterilizer import takes from the platform: the machine's network share
// and an XML reader. The program installs the real ones at start-up; tests install their own.

#include <QByteArray>
#include <QList>
#include <QString>

// The most a report or sample file may hold; a larger one is refused rather than read into memory.
inline constexpr qint64 kMax_QD_Report_Bytes = 64ll * 1024 * 1024;

// Reads a report file of this system's disks whole; a file beyond kMax_QD_Report_Bytes is refused
// ("File too large"). false with `error` set on failure.
bool Read_Report_File(const QString& path, QByteArray& bytes, QString& error);

// One element of a loaded XML document. It keeps only its own text, so that a document of many
// nested elements takes memory in proportion to its size; the text of an element with children is
// put together when it is read.
struct Xml_Element {
    QString Name;
    QString Own_Text;                   // its own character data, untrimmed, in document order
    QList<qsizetype> Child_Positions;   // where in Own_Text each child stands (empty: all at 0)
    QList<Xml_Element> Children;        // child elements, in document order

    // The text of the element and of all its descendants, in document order, with XML blanks
    // (space, tab, CR, LF) trimmed at both ends.
    QString Text() const;
};

struct Xml_Document {
    QString Url;       // where the document was loaded from
    Xml_Element Root;  // the document element
};

class Xml_File_Reader {
public:
    virtual ~Xml_File_Reader() = default;
    // Loads a whole file, decoded by its byte-order mark or declared encoding. false with `error`
    // set when the file cannot be read, is not well-formed, or declares an encoding that cannot be
    // honoured.
    virtual bool Load(const QString& path, Xml_Document& document, QString& error) = 0;
    // The same for a whole file already read into `bytes`, `url` being where it is kept.
    virtual bool Parse(const QByteArray& bytes, const QString& url, Xml_Document& document, QString& error) = 0;
};

class Network_Share {
public:
    virtual ~Network_Share() = default;
    // Connects the share of a UNC path ("\\host\share" with optional folders) with a user name and
    // password: 0, or the system's error number.
    virtual int Connect(const QString& unc_path, const QString& user, const QString& password) = 0;
    // Reads a whole file of a share, given by its UNC path, with the credentials of the share's
    // last connection. false with `error` set (the system's description).
    virtual bool Read_File(const QString& unc_path, QByteArray& bytes, QString& error) = 0;
};

// The active implementations. Until one is installed, every load, connection and read fails.
Xml_File_Reader& Active_Xml_Reader();
void Set_Xml_Reader(Xml_File_Reader* reader);
Network_Share& Active_Network_Share();
void Set_Network_Share(Network_Share* share);

// Back to no reader and no share.
void Reset_QD_Sources();
