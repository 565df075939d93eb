// The engine's queue: the slots with their captions and the identities of their entries.
#include "playback/Engine.h"

namespace reduduz {

void PlaybackEngine::SetSlot(int slot, int song, const std::string& caption, EntryId id)
{
    const auto s = static_cast<std::size_t>(slot);
    playlist_[s].SetCaption(caption);
    state_.Queue[s] = song;
    entryIds_[s] = id;
}

void PlaybackEngine::RemoveFromQueue(int k)
{
    const int length = state_.QueueLength;
    if (k < 0 || k >= length) {
        return;
    }
    for (int i = k; i <= length - 2; ++i) {
        const auto next = static_cast<std::size_t>(i + 1);
        SetSlot(i, state_.Queue[next], playlist_[next].Caption(), entryIds_[next]);
    }
    SetSlot(length - 1, 0, "", 0);
    state_.QueueLength = static_cast<std::int16_t>(length - 1);
}

// --- The queue's identities ----------------------------------------------------------------

int PlaybackEngine::SlotOf(EntryId id) const noexcept
{
    for (int slot = 0; slot < state_.QueueLength; ++slot) {
        if (entryIds_[static_cast<std::size_t>(slot)] == id) {
            return slot;
        }
    }
    return -1;
}

PlaybackEngine::EntryId PlaybackEngine::ShowArriving(int song, const std::string& caption)
{
    // Past the counted entries, a slot with an identity holds a song still arriving (a click's
    // flight back home, during which a tick may queue a song of Play on).
    int slot = state_.QueueLength;
    while (slot < QueueSlots && entryIds_[static_cast<std::size_t>(slot)] != 0) {
        ++slot;
    }
    if (slot >= QueueSlots) {
        return 0;
    }
    const EntryId id = nextEntryId_++;
    SetSlot(slot, song, caption, id);
    if (loudness_ != nullptr) {
        loudness_->MeasureFirst(PathOf(song));  // so that it has its gain when it starts
    }
    return id;
}

void PlaybackEngine::CommitArriving(EntryId id)
{
    const int target = state_.QueueLength;
    for (int slot = target; slot < QueueSlots; ++slot) {
        const auto s = static_cast<std::size_t>(slot);
        if (entryIds_[s] == id) {
            const int song = state_.Queue[s];
            const std::string caption = playlist_[s].Caption();
            for (int j = slot; j > target; --j) {
                const auto before = static_cast<std::size_t>(j - 1);
                SetSlot(j, state_.Queue[before], playlist_[before].Caption(), entryIds_[before]);
            }
            SetSlot(target, song, caption, id);
            state_.QueueLength = static_cast<std::int16_t>(target + 1);
            return;
        }
    }
}

void PlaybackEngine::MoveQueued(int from, int to)
{
    const auto f = static_cast<std::size_t>(from);
    const std::string caption = playlist_.at(f).Caption();
    const int song = state_.Queue[f];
    const EntryId id = entryIds_[f];
    RemoveFromQueue(from);
    for (int j = state_.QueueLength - 1; j >= to; --j) {
        const auto s = static_cast<std::size_t>(j);
        SetSlot(j + 1, state_.Queue[s], playlist_[s].Caption(), entryIds_[s]);
    }
    state_.QueueLength = static_cast<std::int16_t>(state_.QueueLength + 1);
    SetSlot(to, song, caption, id);
}

}  // namespace reduduz
