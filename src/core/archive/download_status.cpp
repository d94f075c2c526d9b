/*
 * Keeps the last link status text and an optional sink in function-local statics. Each new text is
 * stored first, then passed to the sink if one is installed.
 */
#include "core/archive/download_status.h"

namespace {

Status_Text_Sink& Sink() {
    static Status_Text_Sink sink;
    return sink;
}

QString& Last_Text() {
    static QString text;
    return text;
}

}  // namespace

void Set_Sterilizer_Link_Status_Sink(Status_Text_Sink sink) { Sink() = std::move(sink); }

void Show_Sterilizer_Link_Status(const QString& text) {
    Last_Text() = text;
    if (Sink()) Sink()(text);
}

QString Sterilizer_Link_Status() { return Last_Text(); }

void Reset_Download_Status() {
    Sink() = nullptr;
    Last_Text().clear();
}
