#pragma once

#include <QImage>
#include <QList>

// The program's own clip resources, drawn in code: 101 is the download clip
// (a sheet of paper flying from a globe into a folder).
struct ClipResource {
    QList<QImage> frames;
    int frameMilliseconds = 0;
};

constexpr int kDownloadClip = 101;

// The clip stored under id; an empty clip when there is none.
ClipResource FindClipResource(int id);
