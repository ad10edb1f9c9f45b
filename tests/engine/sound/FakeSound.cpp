/*
 * Keeps each fake sound listed on its board for as long as both exist. Construction and clone add
 * the sound to the board, and destruction takes it off again. A board that goes first clears every
 * listed sound's pointer to it, so those sounds later skip both unlisting and recording starts. A
 * clone copies volume, looping and the fail flag, but it starts stopped with no plays. Play
 * refuses only when flagged, and pause switches only between playing and paused.
 */
#include "tests/engine/sound/FakeSound.h"

#include <algorithm>

FakeSound::Board::~Board() {
    // Sounds still listed on the board let go of it here, so their destructors never touch the
    // freed vector.
    for (FakeSound* sound : sounds)
        sound->m_board = nullptr;
}

FakeSound::FakeSound(Board* board, int id) : m_board(board), m_id(id) {
    if (m_board)
        m_board->sounds.push_back(this);
}

FakeSound::~FakeSound() {
    if (!m_board)
        return;
    auto& sounds = m_board->sounds;
    // Erase-remove takes out every entry for this sound, and does nothing if it is absent.
    sounds.erase(std::remove(sounds.begin(), sounds.end(), this), sounds.end());
}

IContent* FakeSound::clone() const {
    // The copy joins the same board, so a test can see the clones a cue instance makes.
    auto* copy = new FakeSound(m_board, m_id);
    copy->m_volume = m_volume;
    copy->m_looping = m_looping;
    copy->m_failsToPlay = m_failsToPlay;
    return copy;
}

bool FakeSound::play() {
    if (m_failsToPlay)
        return false;
    ++m_plays;
    m_state = StatePlaying;
    if (m_board)
        m_board->started.push_back(m_id);
    return true;
}

void FakeSound::pause(bool paused) {
    // Pausing a stopped sound, or resuming one that is not paused, leaves the state unchanged.
    if (paused && m_state == StatePlaying)
        m_state = StatePaused;
    else if (!paused && m_state == StatePaused)
        m_state = StatePlaying;
}

void FakeSound::finish() {
    if (!m_looping)
        m_state = StateStopped;
}
