#include "installer/package/bzip2_allocations.h"

#include <cstdlib>

namespace bz2 {

KeptAllocations::~KeptAllocations() {
    for (Piece& piece : pieces_) std::free(piece.data);
}

void* KeptAllocations::allocate(void* kept, int count, int size) {
    if (count < 0 || size < 0) return nullptr;
    return static_cast<KeptAllocations*>(kept)->take(std::size_t(count) * std::size_t(size));
}

void KeptAllocations::release(void* kept, void* data) {
    static_cast<KeptAllocations*>(kept)->give_back(data);
}

void* KeptAllocations::take(std::size_t size) noexcept {
    for (Piece& piece : pieces_) {
        if (piece.data && !piece.taken && piece.size == size) {
            piece.taken = true;
            return piece.data;
        }
    }
    // An empty place first; else a free piece of another size makes way, so pieces the
    // next block will ask for again are kept where room allows.
    Piece* place = nullptr;
    for (Piece& piece : pieces_) {
        if (piece.taken) continue;
        if (!piece.data) {
            place = &piece;
            break;
        }
        if (!place) place = &piece;
    }
    if (!place) return std::malloc(size);  // more at once than is kept: freed when given back
    std::free(place->data);
    place->size = size;
    place->data = std::malloc(size);
    place->taken = place->data != nullptr;
    return place->data;
}

void KeptAllocations::give_back(void* data) noexcept {
    for (Piece& piece : pieces_) {
        if (piece.taken && piece.data == data) {
            piece.taken = false;
            return;
        }
    }
    std::free(data);
}

}  // namespace bz2
