// screen_paint_bench [ROUNDS]: the time of one page move (the page-forward arrow over a song
// list of 20,000 songs: 17 new captions on the list lines) plus the repaint of the whole main
// window, against the reference of drawing the skin's
// background picture alone onto the same 1024 x 768 image. Prints the medians and, last,
// "ratio R" (page move and repaint / background alone). Runs on the offscreen platform.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/QtEventPump.h"
#include "platform/QtTextMeasurer.h"
#include "platform/SkinPictures.h"
#include "platform/SkinView.h"
#include "screen/MainLayout.h"
#include "screen/MusicBox.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// 20,000 songs with names of the usual length.
void FillCatalogue(reduduz::SongCatalogue& catalogue)
{
    static const char* artists[] = {"Neon Harbour", "The Midnight Arcade", "Velvet Static",
                                    "Kilowatt Choir", "Saturn Avenue"};
    static const char* titles[] = {"Glass Boulevard", "Slow Motion Summer", "Radio Lights",
                                   "Chrome Hearts", "Last Dance at the Pier"};
    for (int item = 0; item < 20000; ++item) {
        reduduz::Song song;
        song.artist = std::string(artists[item % 5]) + " " + std::to_string(item % 997);
        song.title = std::string(titles[(item / 5) % 5]) + " " + std::to_string(item);
        song.genreCode = static_cast<std::uint8_t>(item % 148);
        catalogue.songs.push_back(std::move(song));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 300;

    using namespace reduduz;
    QtTextMeasurer measurer;
    QtEventPump pump;
    Library library;
    FillCatalogue(library.catalogue);
    MusicBox box(measurer, pump, library);
    SkinPictures pictures(FindSkinFolder());
    SkinView view(box.GetScreen(), pictures);
    pump.SetView(&view);
    view.resize(1024, 768);
    SelectionList& list = box.Selection();
    list.RebuildSongList(1, SortByArtist);
    list.SetOffset(0);
    list.ShowSongPage(0);

    QImage target(1024, 768, QImage::Format_ARGB32_Premultiplied);
    const QPixmap& background = pictures.Get(BackgroundPicture, 1.0);
    if (background.isNull()) {
        std::fprintf(stderr, "no skin pictures in %s\n", qPrintable(pictures.Folder()));
        return 1;
    }
    std::vector<double> pageAndPaint;
    std::vector<double> reference;
    for (int round = 0; round < rounds; ++round) {
        if (list.Offset() + SelectionList::LineCount >= list.Count()) {
            list.SetOffset(0);  // back to the top outside the measured time
        }
        auto start = Clock::now();
        list.PageForward();
        view.render(&target);
        pageAndPaint.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());

        start = Clock::now();
        {
            QPainter painter(&target);
            painter.drawPixmap(0, 0, background);
        }
        reference.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    const double page = Median(pageAndPaint);
    const double bare = Median(reference);
    std::printf("page move + whole window repaint: median %.3f ms over %d rounds\n", page, rounds);
    std::printf("background picture alone: median %.3f ms\n", bare);
    std::printf("ratio %.2f\n", page / bare);
    return 0;
}
