// The Win32 view's icon files hold the Qt view's images, pixel for pixel at
// each size, alpha channel included (scripts/make-icons draws both).
#include "dialog/DialogView.h"
#include "ui/DialogResources.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <map>
#include <ostream>

#include <gtest/gtest.h>

namespace {

struct IconFile {
    int id;
    const char* file;
};

std::ostream& operator<<(std::ostream& out, const IconFile& icon) { return out << icon.file; }

class WindowsIconFile : public ::testing::TestWithParam<IconFile> {};

TEST_P(WindowsIconFile, HoldsTheQtViewsImages) {
    // The Qt view's images are read from the resource paths below, so they are loaded first.
    LoadDialogResources();
    QImageReader reader(QStringLiteral(ADDRIX_SOURCE_DIR "/resources/windows/") + GetParam().file);
    std::map<int, QImage> images;
    // do-while reads the first image before asking for another; each image is stored by its width,
    // so two of the same width would leave one entry.
    do {
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        // Converting both sides to ARGB32 makes the comparison exact pixel and alpha values,
        // whatever format each file stores.
        images[image.width()] = image.convertToFormat(QImage::Format_ARGB32);
    } while (reader.jumpToNextImage());
    // Exactly two distinct sizes must be present, 32 and 16 pixels.
    ASSERT_EQ(images.size(), 2u);
    for (int size : {32, 16}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(images.count(size), 1u);
        // For example, ":/icons/<id>-32.png" for the larger image.
        const QImage qtView(QStringLiteral(":/icons/%1-%2.png").arg(GetParam().id).arg(size));
        ASSERT_FALSE(qtView.isNull());
        EXPECT_EQ(images[size], qtView.convertToFormat(QImage::Format_ARGB32));
    }
}

// The test names are the icon ids.
INSTANTIATE_TEST_SUITE_P(MainAndAbout, WindowsIconFile,
                         ::testing::Values(IconFile{kMainIconId, "addrix.ico"}, IconFile{kAboutIconId, "about.ico"}),
                         [](const auto& info) { return std::to_string(info.param.id); });

}  // namespace
