#pragma once
// File name patterns as the operator types them in the archive searches: letter case is ignored and
// only "*" (any run of characters) and "?" (one character) are wildcards; every other character,
// "[" included, stands for itself.

#include <QStringView>

bool Matches_Name_Pattern(QStringView name, QStringView pattern);
