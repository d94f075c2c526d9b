#include "gui/viewers/line_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {

constexpr int kMargin = 4;  // around the text, as a text box leaves it

}  // namespace

Line_View::Line_View(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

Line_View::~Line_View() = default;

void Line_View::Set_Lines(std::unique_ptr<Shown_Lines> lines) {
    lines_ = std::move(lines);
    anchor_ = caret_ = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    Update_Scroll_Bars();
    viewport()->update();
}

void Line_View::Clear() { Set_Lines(nullptr); }

bool Line_View::Count_More(qsizetype lines) {
    const bool more = lines_ && lines_->Index_More(lines);
    Update_Scroll_Bars();
    viewport()->update();
    return more;
}

void Line_View::Set_Heading_Font(const std::optional<QFont>& font) {
    heading_font_ = font;
    Update_Scroll_Bars();
    viewport()->update();
}

int Line_View::Line_Height() const { return QFontMetrics(font()).lineSpacing(); }

int Line_View::Heading_Height() const {
    return heading_font_ ? QFontMetrics(*heading_font_).lineSpacing() : Line_Height();
}

int Line_View::Advance() const { return std::max(1, QFontMetrics(font()).horizontalAdvance(u'M')); }

qsizetype Line_View::Lines_In_Sight() const { return std::max(1, (viewport()->height() - 2 * kMargin) / Line_Height()); }

qsizetype Line_View::First_Line() const { return verticalScrollBar()->value(); }

void Line_View::Update_Scroll_Bars() {
    const qsizetype count = lines_ ? lines_->Count() : 0;
    // The heading takes more than a line: the last lines must still come into sight.
    const qsizetype extra = (Heading_Height() + Line_Height() - 1) / Line_Height() - 1;
    const qsizetype top = std::max<qsizetype>(0, count + extra - Lines_In_Sight());
    verticalScrollBar()->setRange(0, int(std::min<qsizetype>(top, INT_MAX)));
    verticalScrollBar()->setPageStep(int(Lines_In_Sight()));
    verticalScrollBar()->setSingleStep(1);
    qint64 width = lines_ ? qint64(lines_->Widest()) * Advance() : 0;
    if (heading_font_ && lines_ && lines_->Count() > 0)
        width = std::max<qint64>(width, QFontMetrics(*heading_font_).horizontalAdvance(lines_->Line(0).Text()));
    const qint64 room = viewport()->width() - 2 * kMargin;
    horizontalScrollBar()->setRange(0, int(std::clamp<qint64>(width + Advance() - room, 0, INT_MAX)));
    horizontalScrollBar()->setPageStep(int(std::max<qint64>(room, 1)));
    horizontalScrollBar()->setSingleStep(Advance());
}

void Line_View::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Update_Scroll_Bars();
}

void Line_View::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) Update_Scroll_Bars();
}

void Line_View::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    if (!lines_) return;
    const int line_height = Line_Height();
    const int advance = Advance();
    const int left = kMargin - horizontalScrollBar()->value();
    const qsizetype first = First_Line();
    const qint64 selection_start = Selection_Start();
    const qint64 selection_end = std::max(anchor_, caret_);
    const QFontMetrics metrics(font());
    const QPalette& colors = palette();
    // Only the columns in sight are made: a line of millions of characters costs a screen's width.
    const qsizetype first_column = std::max(0, (horizontalScrollBar()->value() - advance) / advance);
    const qsizetype columns = viewport()->width() / advance + 3;
    qint64 position = lines_->Position(first);
    int top = kMargin;
    lines_->Walk(first, Lines_In_Sight() + 2, [&](qsizetype index, const Shown_Line& line) {
        const bool heading = index == 0 && heading_font_;
        const int height = heading ? Heading_Height() : line_height;
        const qsizetype length = line.Length();
        // The selection on this line, its line end included.
        const qint64 from = std::max(selection_start, position) - position;
        const qint64 to = std::min(selection_end, position + length + 1) - position;
        const auto x_of = [&](qint64 column) { return left + int(std::min<qint64>(column * advance, INT_MAX / 2)); };
        if (heading) {
            painter.setFont(*heading_font_);
            const QFontMetrics heading_metrics(*heading_font_);
            const QString text = line.Text();
            if (from < to) {
                const int x0 = left + heading_metrics.horizontalAdvance(text.left(from));
                const int x1 = left + heading_metrics.horizontalAdvance(text.left(std::min<qint64>(to, length))) +
                               (to > length ? advance : 0);
                painter.fillRect(QRect(x0, top, x1 - x0, height), colors.highlight());
            }
            painter.setPen(colors.color(QPalette::Text));
            painter.drawText(left, top + heading_metrics.ascent(), text);
            painter.setFont(font());
        } else {
            if (from < to) {
                const qint64 shown_from = std::max<qint64>(from, first_column);
                const qint64 shown_to = std::min<qint64>(to, first_column + columns);
                if (shown_from < shown_to)
                    painter.fillRect(QRect(x_of(shown_from), top, int((shown_to - shown_from) * advance), height),
                                     colors.highlight());
            }
            // Before the selection, in it, after it.
            const QString text = line.Text(first_column, columns);
            const auto cut = [&](qint64 column) {
                return from < to ? std::clamp<qsizetype>(column - first_column, 0, text.size()) : text.size();
            };
            const qsizetype cuts[] = {0, cut(from), cut(to), text.size()};
            for (int part = 0; part < 3; ++part) {
                if (cuts[part + 1] <= cuts[part]) continue;
                painter.setPen(colors.color(part == 1 ? QPalette::HighlightedText : QPalette::Text));
                painter.drawText(x_of(first_column + cuts[part]), top + metrics.ascent(),
                                 text.mid(cuts[part], cuts[part + 1] - cuts[part]));
            }
        }
        if (hasFocus() && caret_ >= position && caret_ <= position + length)
            painter.fillRect(QRect(x_of(caret_ - position), top, 1, height), colors.color(QPalette::Text));
        position += length + 1;
        top += height;
        return top < viewport()->height();
    });
    if (hasFocus() && caret_ == lines_->Characters() && top < viewport()->height())
        painter.fillRect(QRect(left, top, 1, line_height), colors.color(QPalette::Text));
}

qint64 Line_View::Position_At(const QPoint& point) const {
    if (!lines_) return 0;
    qsizetype line = First_Line();
    int top = kMargin + (line == 0 ? Heading_Height() : Line_Height());
    while (point.y() >= top && line < lines_->Count()) {
        ++line;
        top += Line_Height();
    }
    if (line >= lines_->Count()) return lines_->Characters();
    const qsizetype length = lines_->Line(line).Length();
    const qint64 column = (point.x() - kMargin + horizontalScrollBar()->value() + Advance() / 2) / Advance();
    return lines_->Position(line) + std::clamp<qint64>(column, 0, length);
}

void Line_View::Move_Caret(qint64 position, bool keep_anchor) {
    caret_ = std::clamp<qint64>(position, 0, lines_ ? lines_->Characters() : 0);
    if (!keep_anchor) anchor_ = caret_;
    Scroll_To(caret_);
    viewport()->update();
}

void Line_View::Scroll_To(qint64 position) {
    if (!lines_) return;
    const auto [line, column] = lines_->Line_At(position);
    const qsizetype first = First_Line();
    const qsizetype sight = Lines_In_Sight();
    if (line < first || line >= first + sight) verticalScrollBar()->setValue(int(std::max<qsizetype>(0, line - sight / 2)));
    const qint64 x = qint64(column) * Advance();
    const int room = viewport()->width() - 2 * kMargin;
    QScrollBar* across = horizontalScrollBar();
    if (x < across->value() || x > across->value() + room - Advance())
        across->setValue(int(std::clamp<qint64>(x - room / 2, 0, INT_MAX)));
}

void Line_View::Select(qint64 start, qint64 length) {
    anchor_ = start;
    caret_ = start + length;
    Scroll_To(caret_);
    Scroll_To(start);
    viewport()->update();
}

void Line_View::Set_Caret(qint64 position) { Move_Caret(position, false); }

QString Line_View::Selected_Text() const {
    return lines_ ? lines_->Text(Selection_Start(), std::max(anchor_, caret_) - Selection_Start()) : QString();
}

QString Line_View::Plain_Text() const { return lines_ ? lines_->Plain_Text() : QString(); }

void Line_View::keyPressEvent(QKeyEvent* event) {
    if (!lines_) {
        event->ignore();
        return;
    }
    if (event == QKeySequence::Copy) {
        QApplication::clipboard()->setText(Selected_Text());
        return;
    }
    if (event == QKeySequence::SelectAll) {
        anchor_ = 0;
        caret_ = lines_->Characters();
        viewport()->update();
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool whole = event->modifiers() & Qt::ControlModifier;
    const auto [line, column] = lines_->Line_At(caret_);
    const auto on_line = [&](qsizetype to_line, qsizetype to_column) {
        to_line = std::clamp<qsizetype>(to_line, 0, std::max<qsizetype>(0, lines_->Count() - 1));
        if (lines_->Count() == 0) return qint64(0);
        return lines_->Position(to_line) + std::min(to_column, lines_->Line(to_line).Length());
    };
    switch (event->key()) {
        case Qt::Key_Left: Move_Caret(caret_ - 1, extend); break;
        case Qt::Key_Right: Move_Caret(caret_ + 1, extend); break;
        case Qt::Key_Up: Move_Caret(on_line(line - 1, column), extend); break;
        case Qt::Key_Down:
            Move_Caret(line + 1 >= lines_->Count() ? lines_->Characters() : on_line(line + 1, column), extend);
            break;
        case Qt::Key_PageUp: Move_Caret(on_line(line - Lines_In_Sight(), column), extend); break;
        case Qt::Key_PageDown: Move_Caret(on_line(line + Lines_In_Sight(), column), extend); break;
        case Qt::Key_Home: Move_Caret(whole ? 0 : lines_->Position(line), extend); break;
        case Qt::Key_End: Move_Caret(whole ? lines_->Characters() : on_line(line, lines_->Widest()), extend); break;
        default: event->ignore(); return;
    }
}

void Line_View::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    caret_ = Position_At(event->position().toPoint());
    if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = caret_;
    viewport()->update();
}

void Line_View::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    Move_Caret(Position_At(event->position().toPoint()), true);
}

void Line_View::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void Line_View::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
