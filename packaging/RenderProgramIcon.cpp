// vellumark-render-icon OUTDIR: writes the program icon, drawn by the same
// code as the window's icon, into a hicolor icon theme tree:
// OUTDIR/<N>x<N>/apps/vellumark.png for each size and, when built with Qt SVG,
// OUTDIR/scalable/apps/vellumark.svg.
// vellumark-render-icon --ico FILE: writes the same sizes as one Windows icon
// file (each size a PNG image), for the program's resources.
// Runs at build time without a display.

#include "browser/ProgramIcon.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#ifdef VELLUMARK_HAVE_SVG
#include <QSvgGenerator>
#include <QSvgRenderer>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

QImage Render(int size, const std::function<void(QPainter&, int)>& paint)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, size);
    return image;
}

void AppendLittleEndian(QByteArray& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// An ICO file: its header, one 16-byte directory entry per size, then each
// size's PNG image. A width or height of 256 is written as 0.
bool WriteIcoFile(const QString& path)
{
    std::vector<QByteArray> images;
    for (int size : kSizes) {
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !Render(size, vm::PaintProgramIcon).save(&buffer, "PNG"))
            return false;
        images.push_back(png);
    }
    QByteArray ico;
    AppendLittleEndian(ico, 0, 2); // reserved
    AppendLittleEndian(ico, 1, 2); // an icon, not a cursor
    AppendLittleEndian(ico, uint32_t(images.size()), 2);
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const uint32_t side = kSizes[i] >= 256 ? 0 : uint32_t(kSizes[i]);
        AppendLittleEndian(ico, side, 1);
        AppendLittleEndian(ico, side, 1);
        AppendLittleEndian(ico, 0, 1); // no palette
        AppendLittleEndian(ico, 0, 1);
        AppendLittleEndian(ico, 1, 2);  // planes
        AppendLittleEndian(ico, 32, 2); // bits per pixel
        AppendLittleEndian(ico, uint32_t(images[i].size()), 4);
        AppendLittleEndian(ico, offset, 4);
        offset += uint32_t(images[i].size());
    }
    for (const QByteArray& image : images)
        ico.append(image);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(ico) == ico.size() && file.flush();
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
    const bool ico = argc == 3 && std::strcmp(argv[1], "--ico") == 0;
    if (argc != 2 && !ico) {
        std::fprintf(stderr, "Usage: vellumark-render-icon OUTDIR\n       vellumark-render-icon --ico FILE\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (ico) {
        if (!WriteIcoFile(QString::fromLocal8Bit(argv[2]))) {
            std::fprintf(stderr, "vellumark-render-icon: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);

    for (int size : kSizes) {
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
