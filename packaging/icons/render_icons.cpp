// Renders the program icons from the logo:
//   render_icons LOGO.png OUTPUT-FOLDER NAME
// writes OUTPUT-FOLDER/hicolor/<size>x<size>/apps/NAME.png for the desktop's icon theme and
// OUTPUT-FOLDER/brovana.ico (PNG images) for the Windows program.
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>
#include <cstdio>
#include <vector>

namespace {

constexpr int themeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int windowsSizes[] = {16, 24, 32, 48, 64, 256};

// ARGB32 keeps transparency and matches the 32 bits per pixel that iconFile states.
QImage scaled(const QImage& logo, int size) {
    return logo.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// Encodes in memory, because iconFile needs the length of each image before it can write the
// directory.
QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Icon files are little-endian whatever the host is. Callers name T explicitly, since it decides
// how many bytes the field takes.
template <typename T> void append(QByteArray& out, T value) {
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// An icon file: a header, one directory entry per image, then the images as PNG.
QByteArray iconFile(const QImage& logo) {
    std::vector<QByteArray> images;
    for (int size : windowsSizes)
        images.push_back(png(scaled(logo, size)));
    QByteArray out;
    append<quint16>(out, 0); // reserved
    append<quint16>(out, 1); // an icon
    append<quint16>(out, static_cast<quint16>(images.size()));
    // The first image starts after the 6-byte header and one 16-byte entry per image: for six
    // images at 6 + 96 = 102. Each further image starts where the one before it ends.
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // images was filled in the order of windowsSizes, so one index serves both. The image data
        // below has to follow in this order too, or the offsets would point at the wrong images.
        const int size = windowsSizes[i];
        append<quint8>(out, size >= 256 ? 0 : static_cast<quint8>(size)); // 0 stands for 256
        append<quint8>(out, size >= 256 ? 0 : static_cast<quint8>(size));
        append<quint8>(out, 0);   // no palette
        append<quint8>(out, 0);   // reserved
        append<quint16>(out, 1);  // colour planes
        append<quint16>(out, 32); // bits per pixel
        append<quint32>(out, static_cast<quint32>(images[i].size()));
        append<quint32>(out, offset);
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& image : images)
        out.append(image);
    return out;
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    // The folder has to exist before the file can be opened, and && keeps that order. A short
    // write counts as failure.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
           file.write(content) == content.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: render_icons LOGO.png OUTPUT-FOLDER NAME\n", stderr);
        return 2;
    }
    const QImage logo(QString::fromLocal8Bit(argv[1]));
    if (logo.isNull()) {
        std::fprintf(stderr, "render_icons: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir output(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    bool written = writeFile(output.filePath(QStringLiteral("brovana.ico")), iconFile(logo));
    for (int size : themeSizes) {
        // The first arg() fills both places of %1: size 16 and the name "logo" give
        // hicolor/16x16/apps/logo.png.
        const QString path =
            output.filePath(QStringLiteral("hicolor/%1x%1/apps/%2.png").arg(size).arg(name));
        // After the first failure nothing more is written; files already written stay.
        written = written && writeFile(path, png(scaled(logo, size)));
    }
    if (!written) {
        std::fprintf(stderr, "render_icons: cannot write into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
