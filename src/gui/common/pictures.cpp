/*
 * Maps icon codes to file names and loads pictures from App_Dir. Any failure returns an empty
 * pixmap and is not reported, so callers test isNull.
 */
#include "gui/common/pictures.h"

#include <QIcon>
#include <QImageReader>
#include <QWidget>

#include "core/common/prompts.h"
#include "core/settings/settings.h"

QString Icon_File_Name(int code) {
    switch (code) {
        case Icon_Critical: return QStringLiteral("Icon_Critical.ico");
        case Icon_Exclamation: return QStringLiteral("Icon_Exclamation.ico");
        case Icon_Information: return QStringLiteral("Icon_Information.ico");
        case Icon_Question: return QStringLiteral("Icon_Question.ico");
        case Icon_Printer: return QStringLiteral("Icon_Printer.ico");
        default: return QString();
    }
}

QPixmap Load_Picture(const QString& file_name) {
    // With App_Dir empty, the path would be the bare file name, relative to the working directory;
    // returning here avoids reading from there.
    if (file_name.isEmpty() || App_Dir.isEmpty()) return QPixmap();
    QImageReader reader(App_Dir + file_name);
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QPixmap Icon_Picture(int code) { return Load_Picture(Icon_File_Name(code)); }

void Set_Program_Icon(QWidget* window) {
    if (!window) return;
    const QPixmap icon = Load_Picture(QStringLiteral("Icon_Quenvar.ico"));
    // A null pixmap leaves the window's current icon untouched.
    if (!icon.isNull()) window->setWindowIcon(QIcon(icon));
}
