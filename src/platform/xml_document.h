#pragma once
// The XML reader of the network-attached sterilizer import, over pugixml.

#include <QByteArray>
#include <QString>

#include "core/archive/qd_sources.h"

class Pugi_Xml_Reader final : public Xml_File_Reader {
public:
    bool Load(const QString& path, Xml_Document& document, QString& error) override;
    bool Parse(const QByteArray& bytes, const QString& url, Xml_Document& document, QString& error) override;
};

// Parses a whole document held in memory, `url` being where it came from. The bytes are decoded by
// their byte-order mark (UTF-8, UTF-16, UTF-32) or else by the declared encoding: UTF-8 (also when
// none is declared; it must be valid), US-ASCII, ISO-8859-1 or Windows-1252. Any other declared
// encoding, a document that is not well-formed, and elements nested deeper than 32 levels are
// refused with `error` set.
bool Parse_Xml(const QByteArray& bytes, const QString& url, Xml_Document& document, QString& error);
