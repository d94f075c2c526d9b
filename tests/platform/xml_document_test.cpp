#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "core/archive/qd_report.h"
#include "platform/qd_platform.h"
#include "platform/xml_document.h"
#include "support/temp_app_dir.h"

namespace xml_document_test {

namespace {

// The text of the first element at an absolute path, or "<none>".
QString Text_At(const Xml_Document& document, const QString& path) {
    const auto nodes = Select_Nodes(document, path);
    return nodes.isEmpty() ? QStringLiteral("<none>") : nodes.first()->Text();
}

}  // namespace

constexpr char16_t kUtf16[] = u"\uFEFF<root><Op>Jos\u00E9 134 \u00B0C</Op></root>";

TEST(Xml_Document, texts_are_decoded_by_the_declared_encoding) {
    const QString expected = QString::fromUtf8("José 134 °C");
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><Op>Jos\xC3\xA9 134 \xC2\xB0" "C</Op></root>"},
        {"no declaration", "<root><Op>Jos\xC3\xA9 134 \xC2\xB0" "C</Op></root>"},
        {"utf-8 mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><root><Op>Jos\xC3\xA9 134 \xC2\xB0" "C</Op></root>"},
        {"iso-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><root><Op>Jos\xE9 134 \xB0" "C</Op></root>"},
        {"windows-1252", "<?xml version='1.0' encoding='Windows-1252'?><root><Op>Jos\xE9 134 \xB0" "C</Op></root>"},
        {"utf-16", QByteArray(reinterpret_cast<const char*>(kUtf16), sizeof kUtf16 - 2)},
    };
    for (const Case& c : cases) {
        Xml_Document document;
        QString error;
        ASSERT_TRUE(Parse_Xml(c.bytes, "mem", document, error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(Text_At(document, "/root/Op"), expected) << c.name;
    }

    // Windows-1252 is not Latin-1: its byte 0x80 is the euro sign.
    Xml_Document document;
    QString error;
    ASSERT_TRUE(Parse_Xml("<?xml version=\"1.0\" encoding=\"windows-1252\"?><root><P>\x80 5</P></root>", "mem", document, error));
    EXPECT_EQ(Text_At(document, "/root/P"), QString::fromUtf8("€ 5"));
}

TEST(Xml_Document, element_text_is_trimmed_and_includes_descendants) {
    Xml_Document document;
    QString error;
    ASSERT_TRUE(Parse_Xml("<root>\r\n  <A>  121.3 \t</A>\n  <B>x<C> y </C><![CDATA[ z ]]></B><E/></root>", "/tmp/r.XML",
                          document, error));
    EXPECT_EQ(document.Url, QStringLiteral("/tmp/r.XML"));
    EXPECT_EQ(document.Root.Name, QStringLiteral("root"));
    EXPECT_EQ(Text_At(document, "/root/A"), QStringLiteral("121.3"));
    EXPECT_EQ(Text_At(document, "/root/B"), QStringLiteral("x y  z"));
    EXPECT_EQ(Text_At(document, "/root/B/C"), QStringLiteral("y"));
    EXPECT_EQ(Text_At(document, "/root/E"), QString());
    EXPECT_EQ(Text_At(document, "/Root/A"), QStringLiteral("<none>"));  // names are matched exactly
    EXPECT_EQ(Text_At(document, "/root/a"), QStringLiteral("<none>"));
}

TEST(Xml_Document, text_around_and_between_children_keeps_its_order_in_every_script) {
    Xml_Document document;
    QString error;
    ASSERT_TRUE(Parse_Xml(QByteArray("<root><M>😀a<X>b</X>é<Y/>c<Z>d<W>e</W></Z>f</M></root>"),
                          "/tmp/r.XML", document, error));
    EXPECT_EQ(Text_At(document, "/root/M"), QString::fromUtf8("😀abécdef"));
    EXPECT_EQ(Text_At(document, "/root/M/Z"), QStringLiteral("de"));
}

// Parses in a child process whose address space may grow by `limit_mb` only; true when it fits.
bool Parses_Within(const QByteArray& bytes, long limit_mb) {
    const pid_t child = fork();
    if (child == 0) {
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                             static_cast<rlim_t>(limit_mb) * 1024 * 1024;
        const rlimit cap{limit, limit};
        setrlimit(RLIMIT_AS, &cap);
        try {
            Xml_Document document;
            QString error;
            const bool parsed = Parse_Xml(bytes, "/tmp/deep.XML", document, error);
            _exit(parsed && Select_Nodes(document, "/root").size() == 1 ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Xml_Document, text_under_31_nested_elements_takes_memory_in_proportion_to_the_file) {
    // 8 MiB of text at the deepest of 31 levels: a copy of it per level would take 31 times that.
    QByteArray deep = "<root>";
    for (int level = 2; level <= 31; ++level) deep += "<a>";
    deep += QByteArray(8 * 1024 * 1024, 'x');
    for (int level = 2; level <= 31; ++level) deep += "</a>";
    deep += "</root>";
    EXPECT_TRUE(Parses_Within(deep, 160));
}

TEST(Xml_Document, malformed_documents_and_unknown_encodings_are_refused) {
    const QByteArray bad[] = {
        "<root><A>1</root>",
        "",
        "<root/><root/>",
        "not xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><A>Jos\xE9</A></root>",          // Latin-1 bytes declared UTF-8
        "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><root><A>1</A></root>",          // an encoding not honoured
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><root><A>1</A></root>",               // declared wide, written narrow
    };
    for (const QByteArray& bytes : bad) {
        Xml_Document document;
        document.Url = "kept";
        QString error;
        EXPECT_FALSE(Parse_Xml(bytes, "mem", document, error)) << bytes.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(document.Url, QStringLiteral("kept"));
    }

    QByteArray deep = "<root>";
    for (int i = 0; i < 40; ++i) deep += "<a>";
    for (int i = 0; i < 40; ++i) deep += "</a>";
    deep += "</root>";
    Xml_Document document;
    QString error;
    EXPECT_FALSE(Parse_Xml(deep, "mem", document, error));
    EXPECT_EQ(error, QStringLiteral("Elements nested too deep"));
}

TEST(Xml_Document, entities_are_expanded_but_no_document_type_is_followed) {
    Xml_Document document;
    QString error;
    ASSERT_TRUE(Parse_Xml("<!DOCTYPE root [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><root><A>&lt;1&amp;2&gt; &x;</A></root>",
                          "mem", document, error))
        << error.toStdString();
    EXPECT_FALSE(Text_At(document, "/root/A").contains("root:"));
    EXPECT_TRUE(Text_At(document, "/root/A").startsWith("<1&2>"));
}

TEST(Xml_Document, a_file_is_loaded_with_its_path_as_location) {
    Temp_App_Dir app;
    app.Write("r.XML", "<root><A>1</A></root>");
    Pugi_Xml_Reader reader;
    Xml_Document document;
    QString error;
    ASSERT_TRUE(reader.Load(app.Path("r.XML"), document, error));
    EXPECT_EQ(document.Url, app.Path("r.XML"));
    EXPECT_FALSE(reader.Load(app.Path("missing.XML"), document, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Xml_Document, the_program_installs_the_real_reader) {
    Temp_App_Dir app;
    app.Write("r.XML", "<root><A> 1 </A></root>");
    Install_QD_Platform();
    Xml_Document document;
    QString error;
    ASSERT_TRUE(Active_Xml_Reader().Load(app.Path("r.XML"), document, error)) << error.toStdString();
    EXPECT_EQ(Text_At(document, "/root/A"), QStringLiteral("1"));
}

}  // namespace xml_document_test
