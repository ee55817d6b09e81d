// vellumark-render-icon OUTDIR: writes the program icon, drawn by the same
// code as the window's icon, into a hicolor icon theme tree:
// OUTDIR/<N>x<N>/apps/vellumark.png for each size and, when built with Qt SVG,
// OUTDIR/scalable/apps/vellumark.svg. Runs at build time without a display.

#include "browser/ProgramIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#ifdef VELLUMARK_HAVE_SVG
#include <QSvgGenerator>
#include <QSvgRenderer>
#endif

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

QImage Render(int size, const std::function<void(QPainter&, int)>& paint)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, size);
    return image;
}

#ifdef VELLUMARK_HAVE_SVG
// The mean difference of two images of one size, per channel, 0 to 255.
double MeanDifference(const QImage& a, const QImage& b)
{
    long long sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const uchar*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const uchar*>(b.constScanLine(y));
        for (int x = 0; x < a.width() * 4; ++x)
            sum += std::abs(int(pa[x]) - int(pb[x]));
    }
    return double(sum) / (double(a.width()) * a.height() * 4);
}
#endif

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: vellumark-render-icon OUTDIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);

    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        const QImage image = Render(size, vm::PaintProgramIcon);
        if (!QDir().mkpath(dir) || !image.save(dir + QStringLiteral("/vellumark.png"), "PNG")) {
            std::fprintf(stderr, "vellumark-render-icon: cannot write %s/vellumark.png\n", qPrintable(dir));
            return 1;
        }
    }

#ifdef VELLUMARK_HAVE_SVG
    const QString dir = root + QStringLiteral("/scalable/apps");
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "vellumark-render-icon: cannot create %s\n", qPrintable(dir));
        return 1;
    }
    QSvgGenerator svg;
    svg.setFileName(dir + QStringLiteral("/vellumark.svg"));
    svg.setSize(QSize(64, 64));
    svg.setViewBox(QRect(0, 0, 64, 64));
    svg.setTitle(QStringLiteral("Vellumark"));
    QPainter painter;
    if (!painter.begin(&svg)) {
        std::fprintf(stderr, "vellumark-render-icon: cannot write %s/vellumark.svg\n", qPrintable(dir));
        return 1;
    }
    vm::PaintProgramIcon(painter, 64);
    painter.end();

    // The SVG must show what the code draws: read it back and compare.
    QSvgRenderer reader(dir + QStringLiteral("/vellumark.svg"));
    const QImage drawn = Render(64, vm::PaintProgramIcon);
    const QImage fromSvg = Render(64, [&](QPainter& p, int size) { reader.render(&p, QRectF(0, 0, size, size)); });
    const double difference = MeanDifference(drawn, fromSvg);
    if (!reader.isValid() || difference > 4.0) {
        std::fprintf(stderr, "vellumark-render-icon: the SVG icon differs from the drawn one (%.1f)\n", difference);
        return 1;
    }
#endif
    return 0;
}
