// Draws every named image at 1x and 2x, black on white and tinted, into one PNG for a person to
// look at: image_gallery out.png
#include "OrbelAppKit/Core/Sources/Extensions/NSImage+Extension.h"
#include "Platform/CoreGraphics/QtBridge.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <vector>

// Exits with 2 when no output path is given, 1 when the sheet cannot be saved and 0 otherwise.
int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc < 2)
        return 2;
    std::vector<NSImageRef> images;
// The list macro expands this once for each named image, so an entry added to the list appears on
// the sheet with no change here.
#define ORBEL_GALLERY_IMAGE(property, name) images.push_back(NSImages::property());
    ORBEL_NAMED_IMAGES(ORBEL_GALLERY_IMAGE)
#undef ORBEL_GALLERY_IMAGE
    const int columns = 10, cell = 150;
    // Rounds up so that a part-filled last row gets its space: 58 images give 67 / 10, which is 6
    // rows.
    const int rows = int(images.size() + columns - 1) / columns;
    QImage sheet(columns * cell, rows * 110, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 7));
    const NSColorRef tint = NSColor::colorWithRed(0.1, 0.45, 0.9, 1);
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Fills row by row: image 23 falls in column 3 of row 2, at x 456 and y 226.
        const int x = int(i % columns) * cell + 6, y = int(i / columns) * 110 + 6;
        const NSImage& image = *images[i];
        CGRect proposed = CGRectZero;
        painter.drawImage(x, y, QtBridge::toQImage(*image.CGImageForProposedRect(&proposed, 1)));
        painter.drawImage(x + 40, y, QtBridge::toQImage(*image.CGImageForProposedRect(&proposed, 2)));
        if (image.isTemplate())
            painter.drawImage(x + 110, y, QtBridge::toQImage(*toCGImage(*tintedImageForColor(image, tint))));
        painter.drawText(x, y + 90, QString::fromStdString(image.name()));
    }
    // Painting is finished before the sheet is saved.
    painter.end();
    return sheet.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
