// CKorvane::CCaret: where execution stands, with the run state saved with it.
#include "engine/caret.h"

#include "save/serializer.h"

namespace korvane {

// Resetting to a default caret first clears every wait flag, the deadline, the sound and video
// names, the queue, the spare command and both states; only the new file and index are then set.
void CCaret::MoveTo(std::string newFile, int32_t newIndex) {
    *this = CCaret();
    file = std::move(newFile);
    index = newIndex;
}

void CCaret::Serialize(CSerializer& serializer) const {
    int32_t savedState = int32_t(state);
    int32_t savedPrevious = int32_t(previousState);
    // A waiting caret saves Running in field 1 and its real state in field 2; for example,
    // ClickWait with waitText set saves 0 and 1. The wait flags, deadline and sound or video names
    // are not written.
    if (AnyWait()) {
        savedState = int32_t(EState::Running);
        savedPrevious = int32_t(state);
    } else if (savedState > int32_t(EState::Waiting)) {
        // Modal states (hidden window, open backlog, …) are not saved.
        savedState = int32_t(previousState);
    }
    serializer.WriteField(1, savedState);
    serializer.WriteField(2, savedPrevious);
    serializer.WriteField(3, file);
    serializer.WriteField(4, index);
    serializer.WriteField(6, queue);
    serializer.WriteField(8, spare);
}

void CCaret::Deserialize(CSerializer& serializer) {
    // Each read starts from the caret's current value, so a field missing from the save keeps it;
    // the wait flags are not read at all.
    int32_t savedState = int32_t(state);
    int32_t savedPrevious = int32_t(previousState);
    serializer.ReadField(1, savedState);
    serializer.ReadField(2, savedPrevious);
    serializer.ReadField(3, file);
    serializer.ReadField(4, index);
    serializer.ReadField(5, deadline);
    serializer.ReadField(6, queue);
    serializer.ReadField(8, spare);
    state = EState(savedState);
    previousState = EState(savedPrevious);
}

}  // namespace korvane
