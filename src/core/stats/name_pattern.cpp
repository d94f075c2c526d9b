#include "core/stats/name_pattern.h"

namespace {

bool Same_Letter(QChar a, QChar b) { return a == b || a.toCaseFolded() == b.toCaseFolded(); }

}  // namespace

bool Matches_Name_Pattern(QStringView name, QStringView pattern) {
    // Greedy match with one back-track point: the last "*" seen and the name position it stood for.
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype star = -1;
    qsizetype star_name = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            star_name = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || Same_Letter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}
