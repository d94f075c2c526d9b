#pragma once
// The live views of a headless run: both overview grids and the live window of the first machine of
// each kind, opened as the operator opens them, and at the end what each one shows, as text, so
// that a run without a display tells what a person would have seen.

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class Opened_Views {
public:
    // Opens the grids and the live windows; the lines tell which were opened.
    QStringList Open();
    // What every view still open shows: a grid's rows, a live window's texts and pictures.
    QStringList Report() const;

private:
    QList<QPointer<QWidget>> views_;
};
