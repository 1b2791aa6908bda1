#pragma once

#include <QImage>
#include <QSize>

// The about window's pictures, drawn in code: image 1 of its image list is the
// logo (a meter over a small traffic graph), image 2 the window's background.
namespace AboutArt {

QImage Logo(int size = 64);
QImage Background(QSize size);

} // namespace AboutArt
