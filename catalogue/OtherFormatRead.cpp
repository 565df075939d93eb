// The window of file bytes and the reader of bytes in pieces, shared by the probes of the
// FLAC, Ogg and MP4 heads.
#include <algorithm>

#include "catalogue/OtherFormatHeads.h"
#include "catalogue/ProbeRead.h"

namespace reduduz::heads {

// Fails unless all `n` bytes exist; UpTo alone may give fewer at the end of the file.
ByteCursor FileWindow::At(std::uint64_t offset, std::uint64_t n)
{
    ByteCursor bytes = UpTo(offset, n);
    return bytes.size() == n ? bytes : ByteCursor::Failed();
}

ByteCursor FileWindow::UpTo(std::uint64_t offset, std::uint64_t n)
{
    if (offset > length_)
        return ByteCursor::Failed();
    // Clips the request at the end of the file, so a cursor can be shorter than `n`.
    n = std::min(n, length_ - offset);
    // Bytes inside the already-read head are served without a read.
    if (offset < head_.size() && n <= head_.size() - offset)
        return ByteCursor(head_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(n)));
    // Bytes wholly inside the last buffered read are served from it too.
    if (offset >= bufferAt_ && offset - bufferAt_ <= buffer_.size() && n <= buffer_.size() - (offset - bufferAt_))
        return ByteCursor(std::span(buffer_).subspan(static_cast<std::size_t>(offset - bufferAt_), static_cast<std::size_t>(n)));
    // Nothing asks for more than a moov box or a page; a bigger size is a broken header.
    constexpr std::uint64_t LargestRead = 64 * 1024 * 1024;
    if (n > LargestRead)
        return ByteCursor::Failed();
    // Reads at least FirstReadBytes, or up to the end of the file, so the small reads that follow
    // are usually served from the buffer.
    const std::uint64_t want = std::min(std::max<std::uint64_t>(n, FirstReadBytes), length_ - offset);
    buffer_.resize(static_cast<std::size_t>(want));
    const std::optional<std::size_t> got = ReadSongBytes(fd_, buffer_, offset);
    // On a failed read the buffer is emptied, so its old bytes are not served again under the new
    // `bufferAt_`.
    buffer_.resize(got.value_or(0));
    bufferAt_ = offset;
    if (!got)
        return ByteCursor::Failed();
    // A short read gives a cursor of only the bytes that came.
    return ByteCursor(std::span(buffer_).first(static_cast<std::size_t>(std::min<std::uint64_t>(n, buffer_.size()))));
}

PieceReader::PieceReader(FileWindow& window, std::span<const FilePiece> pieces) noexcept
    : window_(window), pieces_(pieces)
{
    // `remaining_` starts as the sum of all piece sizes.
    for (const FilePiece& piece : pieces)
        remaining_ += piece.size;
}

bool PieceReader::Read(std::span<std::uint8_t> into)
{
    // Refusing a read past `remaining_` keeps `piece_` within `pieces_` in the loop below.
    if (into.size() > remaining_)
        return false;
    while (!into.empty()) {
        const FilePiece& piece = pieces_[piece_];
        // One copy never crosses a piece boundary; the loop continues into the next piece.
        const std::uint64_t n = std::min<std::uint64_t>(into.size(), piece.size - inPiece_);
        ByteCursor bytes = window_.At(piece.at + inPiece_, n);
        const std::span<const std::uint8_t> taken = bytes.Take(n);
        if (bytes.failed())
            return false;
        std::copy(taken.begin(), taken.end(), into.begin());
        into = into.subspan(static_cast<std::size_t>(n));
        Skip(n);
    }
    return true;
}

bool PieceReader::Skip(std::uint64_t n) noexcept
{
    if (n > remaining_)
        return false;
    remaining_ -= n;
    // Runs on at n == 0 to step past pieces that are used up or empty. For example, skipping 4
    // over pieces of 3 and 5 bytes ends in the second piece with `inPiece_` at 1.
    while (n > 0 || (piece_ < pieces_.size() && inPiece_ == pieces_[piece_].size)) {
        const std::uint64_t step = std::min(n, pieces_[piece_].size - inPiece_);
        inPiece_ += step;
        n -= step;
        if (inPiece_ == pieces_[piece_].size) {
            ++piece_;
            inPiece_ = 0;
        }
    }
    return true;
}

}  // namespace reduduz::heads
