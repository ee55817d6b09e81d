#include "dumpctrl/widget/DumpFont.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

namespace vm {

namespace {

constexpr int kPointSize = 8;

QFont DumpFontOfFamily(const QString& family)
{
    QFont font(family);
    font.setPointSize(kPointSize);
    // Where the family is missing, a fixed-pitch face takes its place.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Hinted glyphs advance by whole pixels, so a text of n characters is
    // n average character widths wide, which the layout relies on.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace

bool LaysOutAsFixedPitch(const QFont& font)
{
    // Measured rather than asked (QFontInfo::fixedPitch): fontconfig does not
    // mark every monospaced face as such, and what counts is the advance.
    const QFontMetrics metrics(font);
    const int width = metrics.averageCharWidth();
    if (width <= 0)
        return false;
    // The characters the dump shows: hex digits, the text column's letters,
    // punctuation and the space between cells.
    static const QString kShown = QStringLiteral(" 0123456789ABCDEFabcdefiWMm.:-_|");
    for (QChar c : kShown) {
        if (metrics.horizontalAdvance(c) != width)
            return false;
    }
    return metrics.horizontalAdvance(QStringLiteral(" 41 ")) == 4 * width;
}

QString FixedPitchFamily()
{
    // Windows resolves "Courier" to a bitmap face, or (under Wine) to a
    // proportional one, where Linux finds a monospaced face for the hint.
    // The family is chosen once: the fonts do not change while the program
    // runs.
    static const QString family = [] {
        QStringList families {QStringLiteral("Courier"), QStringLiteral("Courier New"), QStringLiteral("Consolas"),
            QStringLiteral("Lucida Console"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")};
        families << QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        for (const QString& name : QFontDatabase::families()) {
            if (QFontDatabase::isFixedPitch(name))
                families << name;
        }
        for (const QString& name : families) {
            if (LaysOutAsFixedPitch(DumpFontOfFamily(name)))
                return name;
        }
        return families.front();
    }();
    return family;
}

QFont DumpDefaultFont() { return DumpFontOfFamily(FixedPitchFamily()); }

} // namespace vm
