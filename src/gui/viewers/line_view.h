#pragma once
// Line_View: the read-only text box of the data tabs and the work-order file viewer. It draws only
// the lines in sight, each made from the file's bytes when it is drawn (Shown_Lines), so a file of
// millions of lines or of one huge line is shown at the cost of its bytes and keeps the window
// answering. The operator scrolls, selects with the mouse or the keyboard, and copies (Ctrl+C).

#include <QAbstractScrollArea>
#include <QFont>
#include <memory>
#include <optional>

#include "core/viewers/shown_lines.h"

class Line_View : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit Line_View(QWidget* parent = nullptr);
    ~Line_View() override;

    // Shows `lines` from the top with the caret at the start, as far as they are counted. Nothing
    // shows after Clear().
    void Set_Lines(std::unique_ptr<Shown_Lines> lines);
    void Clear();
    // Counts `lines` more lines of the text shown; false once all are counted.
    bool Count_More(qsizetype lines);
    void Count_All() { while (Count_More(1 << 16)) {} }
    const Shown_Lines* Lines() const { return lines_.get(); }
    // The first line in this font rather than the box's (a heading); nothing: the box's font.
    void Set_Heading_Font(const std::optional<QFont>& font);
    const std::optional<QFont>& Heading_Font() const { return heading_font_; }

    // Positions as Shown_Lines counts them. Select scrolls the selection into sight.
    void Select(qint64 start, qint64 length);
    void Set_Caret(qint64 position);
    qint64 Caret() const { return caret_; }
    qint64 Selection_Start() const { return std::min(anchor_, caret_); }
    QString Selected_Text() const;
    // The whole text, "\n" after every line.
    QString Plain_Text() const;
    // The first line in sight.
    qsizetype First_Line() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int Line_Height() const;
    int Heading_Height() const;
    int Advance() const;
    qsizetype Lines_In_Sight() const;
    void Update_Scroll_Bars();
    // The position under a point of the viewport.
    qint64 Position_At(const QPoint& point) const;
    void Move_Caret(qint64 position, bool keep_anchor);
    void Scroll_To(qint64 position);

    std::unique_ptr<Shown_Lines> lines_;
    std::optional<QFont> heading_font_;
    qint64 anchor_ = 0;
    qint64 caret_ = 0;
};
