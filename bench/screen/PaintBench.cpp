// screen_paint_bench [ROUNDS]: the time of one page move (17 new captions on the list lines)
// plus the repaint of the whole main window, against the reference of drawing the skin's
// background picture alone onto the same 1024 x 768 image. Prints the medians and, last,
// "ratio R" (page move and repaint / background alone). Runs on the offscreen platform.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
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

std::string Line(int item)
{
    static const char* artists[] = {"Neon Harbour", "The Midnight Arcade", "Velvet Static",
                                    "Kilowatt Choir", "Saturn Avenue"};
    static const char* titles[] = {"Glass Boulevard", "Slow Motion Summer", "Radio Lights",
                                   "Chrome Hearts", "Last Dance at the Pier"};
    return std::string(artists[item % 5]) + " - " + titles[(item / 5) % 5] + " " + std::to_string(item);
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
    MusicBox box(measurer, pump, library);
    SkinPictures pictures(FindSkinFolder());
    SkinView view(box.GetScreen(), pictures);
    pump.SetView(&view);
    view.resize(1024, 768);
    Screen& screen = box.GetScreen();

    QImage target(1024, 768, QImage::Format_ARGB32_Premultiplied);
    const QPixmap& background = pictures.Get(BackgroundPicture, 1.0);
    if (background.isNull()) {
        std::fprintf(stderr, "no skin pictures in %s\n", qPrintable(pictures.Folder()));
        return 1;
    }
    std::vector<ElementRef> lines;
    for (int i = 0; i <= 16; ++i) {
        lines.push_back(screen("auswahl", i));
    }

    std::vector<double> pageAndPaint;
    std::vector<double> reference;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        for (int i = 0; i <= 16; ++i) {
            lines[static_cast<std::size_t>(i)].SetCaption(Line(round * 17 + i));
        }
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
