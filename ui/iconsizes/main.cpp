// Draws the scalable application icon at fixed pixel sizes for the hicolor theme, which some
// panels and launchers read instead of the SVG. Run by the build:
//   harbory-iconsizes ICON.svg OUTPUT_DIR SIZE... -> OUTPUT_DIR/SIZExSIZE/apps/harbory.png
// Exit status 1 when the SVG cannot be read or a PNG cannot be written.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fputs("usage: harbory-iconsizes ICON.svg OUTPUT_DIR SIZE...\n", stderr);
        return 1;
    }
    QSvgRenderer renderer(arguments.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    for (const QString& sizeText : arguments.mid(3)) {
        bool isNumber = false;
        const int size = sizeText.toInt(&isNumber);
        if (!isNumber || size < 1) {
            std::fprintf(stderr, "not a size: %s\n", qPrintable(sizeText));
            return 1;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        const QString folder =
            QStringLiteral("%1/%2x%2/apps").arg(arguments.at(2), QString::number(size));
        const QString file = folder + QStringLiteral("/harbory.png");
        if (!QDir().mkpath(folder) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
