#include "screen/MusicBox.h"

#include "screen/MainLayout.h"

namespace reduduz {

namespace {

// The elements must exist before the first button set attaches its handlers to them.
Screen& WithLayout(Screen& screen)
{
    BuildMainLayout(screen);
    return screen;
}

}  // namespace

MusicBox::MusicBox(const TextMeasurer& measurer, EventPump& pump, Library& library)
    : screen_(measurer),
      pump_(pump),
      configButton_(WithLayout(screen_), "configbutton1", "configbutton2", 0),
      alphaButtons_(screen_, "alphabutton1", "alphabutton2", 26),
      pfeilButtons_(screen_, "pfeilbutton1", "pfeilbutton2", 6),
      genreButtons_(screen_, "genrebutton1", "genrebutton2", 11),
      playButtons_(screen_, "playbuttons1", "playbuttons2", 6),
      centerButton_(screen_, "center1", "center2", 0),
      searchButton_(screen_, "searchbutton1", "searchbutton2", 0),
      library_(library),
      selection_(screen_, pfeilButtons_, library_, pump_),
      filters_(screen_, alphaButtons_, genreButtons_, selection_, library_),
      join_(screen_),
      search_(selection_, filters_)
{
    screen_.OnWindowMove([this](const MouseEvent&) { ResetSongInfo(); });
    configButton_.SetAction([this](int) {
        if (config_) {
            screen_.SetEnabled(false);
            config_();
        }
    });
    searchButton_.SetAction([this](int) {
        // The start-up builds the first list with the window enabled: a search meanwhile
        // would build from half a catalogue.
        if (searchOpener_ && !selection_.Rebuilding()) {
            screen_.SetEnabled(false);
            searchOpener_();
        }
    });
}

void MusicBox::ShowSearchButton(bool shown)
{
    searchButton_.Button(0).SetVisible(shown);
    searchButton_.Twin(0).SetVisible(false);
}

void MusicBox::Activated()
{
    const bool first = !activatedBefore_;
    activatedBefore_ = true;
    if (activation_) {
        activation_(first);
    }
}

void MusicBox::Zeit2Tick()
{
    selection_.Zeit2Tick();
}

}  // namespace reduduz
