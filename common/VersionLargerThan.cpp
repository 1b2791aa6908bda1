#include "common/VersionLargerThan.h"

#include "platform/runtime/Convert.h"

#include <QStringList>

bool VersionLargerThan(const QString &strOrg, const QString &strTest)
{
    if (strOrg.isEmpty() || strTest.isEmpty())
        return false;
    const QStringList a = strOrg.split('.');
    const QStringList b = strTest.split('.');
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (i >= b.size())
            return false;
        const qsizetype width = std::max(a[i].size(), b[i].size());
        // The first component is a whole number; the later ones are compared
        // as digits after a decimal point, so they are padded on the right.
        const QString x = i == 0 ? a[i].rightJustified(width, '0') : a[i].leftJustified(width, '0');
        const QString y = i == 0 ? b[i].rightJustified(width, '0') : b[i].leftJustified(width, '0');
        const double vx = vb::StrictNumber(x).value_or(0);
        const double vy = vb::StrictNumber(y).value_or(0);
        if (vx != vy)
            return vx > vy;
    }
    return false;
}
