// CTextLayer: showing characters, appearance and leave tweens, clearing the page.
#include <algorithm>

#include "display/tween.h"
#include "display/tween_table.h"
#include "text/text_layer.h"

namespace korvane {

namespace {

// Reads and writes one tweenable property of a character or block.
float GetProperty(const IDisplayObject& target, int property) {
    // Any property other than the five listed falls through to rotation, so callers must filter
    // out-of-range values first, as StartTweens does.
    switch (property) {
        case kTextTweenLeft:
            return target.GetLeft();
        case kTextTweenTop:
            return target.GetTop();
        case kTextTweenAlpha:
            return target.GetAlpha();
        case kTextTweenXScale:
            return target.GetXScale();
        case kTextTweenYScale:
            return target.GetYScale();
        default:
            return target.GetRotate();
    }
}

// Mirrors GetProperty case for case, so a tween's setter writes the same property that was read
// for its start value.
void SetProperty(IDisplayObject& target, int property, float value) {
    switch (property) {
        case kTextTweenLeft:
            target.SetLeft(value);
            break;
        case kTextTweenTop:
            target.SetTop(value);
            break;
        case kTextTweenAlpha:
            target.SetAlpha(value);
            break;
        case kTextTweenXScale:
            target.SetXScale(value);
            break;
        case kTextTweenYScale:
            target.SetYScale(value);
            break;
        default:
            target.SetRotate(value);
            break;
    }
}

// Starts one tween of `info` on `target` after `delay` ms; returns its id.
int StartTween(CTweenTable& table, const std::shared_ptr<IDisplayObject>& target, const STextTweenInfo& info,
               int delay) {
    // Both endpoints come from the property's current value, so the target must already be laid
    // out when this runs.
    const float value = GetProperty(*target, info.property);
    const float shifted = value + info.difference;
    double from = value;
    double to = shifted;
    // An appear tween sets the shifted value now and runs back to the laid-out value; a leave
    // tween runs away from it. For example, alpha 1 with difference -1 appears from 0 to 1, and
    // leaves from 1 to 0.
    if (!info.leave) {
        SetProperty(*target, info.property, shifted);
        from = shifted;
        to = value;
    }
    const int property = info.property;
    // The lambda holds its own shared_ptr to the target, so the object outlives the layer's lines
    // while the tween runs.
    auto tween = std::make_unique<TTween<float>>([target, property](float v) { SetProperty(*target, property, v); },
                                                 from, to, int(info.duration));
    tween->SetEase(info.ease);
    tween->SetDelay(std::max(0, delay));
    return table.Register(std::move(tween));
}

// A list counts as done when the table no longer contains any of the recorded ids.
bool AnyRunning(const CTweenTable& table, const std::unordered_set<int>& ids) {
    return std::any_of(ids.begin(), ids.end(), [&table](int id) { return table.Contains(id); });
}

}  // namespace

// Each queue holds one delay slot per item. Characters take consecutive slots, a block takes its
// first character's slot, and ruby is spread over the base characters' slots. For example, a block
// at slot 5 with 2 characters and 4 ruby characters gives ruby slots 5, 5.5, 6 and 6.5.
void CTextLayer::CollectSequence(int mark, std::vector<float>& chars, std::vector<float>& ruby,
                                 std::vector<float>& blocks) const {
    int baseIndex = 0;
    for (const auto& line : m_lines) {
        for (const auto& block : line->blocks) {
            // This filter must match the one in StartTweens, or the queue indices there stop
            // lining up with the blocks.
            if (block->FirstSequence() < mark) {
                continue;
            }
            const int start = baseIndex;
            blocks.push_back(float(start));
            for (size_t i = 0; i < block->chars.size(); ++i) {
                chars.push_back(float(baseIndex++));
            }
            const size_t n = block->chars.size();
            const size_t m = block->rubyChars.size();
            for (size_t j = 0; j < m; ++j) {
                ruby.push_back(float(start) + float(j) * float(n) / float(m));
            }
        }
    }
}

// The shuffled copies are made once per call, so every tween in `list` with randomOrder uses the
// same random order.
void CTextLayer::StartTweens(const CTweenList& list, int mark, bool leave,
                             const std::vector<std::shared_ptr<COneLine>>& lines) {
    std::vector<float> chars;
    std::vector<float> ruby;
    std::vector<float> blocks;
    CollectSequence(mark, chars, ruby, blocks);
    std::vector<float> shuffledChars = chars;
    std::vector<float> shuffledRuby = ruby;
    std::vector<float> shuffledBlocks = blocks;
    std::shuffle(shuffledChars.begin(), shuffledChars.end(), m_shuffle);
    std::shuffle(shuffledRuby.begin(), shuffledRuby.end(), m_shuffle);
    std::shuffle(shuffledBlocks.begin(), shuffledBlocks.end(), m_shuffle);
    std::unordered_set<int>& ids = leave ? m_leaveTweens : m_appearTweens;

    for (const CTweenInfo& info : list) {
        // Drops entries whose property GetProperty and SetProperty would otherwise map to
        // rotation.
        if (info.property < 0 || info.property >= kTextTweenNone) {
            continue;
        }
        const std::vector<float>& charOrder = info.randomOrder ? shuffledChars : chars;
        const std::vector<float>& rubyOrder = info.randomOrder ? shuffledRuby : ruby;
        const std::vector<float>& blockOrder = info.randomOrder ? shuffledBlocks : blocks;
        size_t charIndex = 0;
        size_t rubyIndex = 0;
        size_t blockIndex = 0;
        for (const auto& line : lines) {
            for (const auto& block : line->blocks) {
                if (block->FirstSequence() < mark) {
                    continue;
                }
                // Whole-block tweens move the block and skip its characters, with the delay taken
                // from the block's first-character slot.
                if (info.entire) {
                    const int delay = int(info.delayStep * blockOrder[blockIndex]);
                    ids.insert(StartTween(*m_tweens, block, info, delay));
                    ++blockIndex;
                    continue;
                }
                for (const auto& c : block->chars) {
                    // Blanks get no tween but still consume their slot, which keeps later
                    // characters on their CollectSequence positions.
                    if (c->HasSurface()) {
                        ids.insert(StartTween(*m_tweens, c, info, int(info.delayStep * charOrder[charIndex])));
                    }
                    ++charIndex;
                }
                for (const auto& c : block->rubyChars) {
                    if (c->HasSurface()) {
                        ids.insert(StartTween(*m_tweens, c, info, int(info.delayStep * rubyOrder[rubyIndex])));
                    }
                    ++rubyIndex;
                }
            }
        }
    }
    // Drops id 0 from the set, so a 0 returned by Register is never finished, stopped or polled.
    ids.erase(0);
}

// Positions are computed first, so StartTween reads laid-out values rather than stale ones.
void CTextLayer::ShowPending(const CTweenList& appear, bool onlyNew) {
    if (!m_positionsValid) {
        ComputePositions();
    }
    // With onlyNew, only characters added since the last call are shown and tweened; otherwise the
    // whole page is.
    const int mark = onlyNew ? m_displayMark : 0;
    for (const auto& line : m_lines) {
        for (const auto& block : line->blocks) {
            for (const auto& c : block->chars) {
                if (c->sequence >= mark) {
                    c->SetShown(true, m_style.visible);
                }
            }
            for (const auto& c : block->rubyChars) {
                if (c->sequence >= mark) {
                    c->SetShown(true, m_style.visible);
                }
            }
        }
    }
    StartTweens(appear, mark, false, m_lines);
    // Advancing the mark to the character count makes the next onlyNew call start after this text.
    m_displayMark = m_charCount;
}

void CTextLayer::FinishAppearance() {
    for (int id : m_appearTweens) {
        m_tweens->Finish(id);
    }
    m_appearTweens.clear();
}

// Clearing the valid flag makes the next ShowPending, ClearPage or HidePage lay the text out
// again.
void CTextLayer::StopAppearance() {
    FinishAppearance();
    m_positionsValid = false;
}

bool CTextLayer::IsAppearanceDone() const { return !AnyRunning(*m_tweens, m_appearTweens); }

bool CTextLayer::IsLeaveDone() const { return !AnyRunning(*m_tweens, m_leaveTweens); }

void CTextLayer::ClearPage(const CTweenList& leave) {
    // An untouched page skips tweens and keeps any lines still leaving, but is still reset below.
    if (m_charCount != 0 || m_currentLine != 0) {
        // The appearance is completed before the leave starts, so the leave runs from final
        // values, and earlier leave tweens are stopped so they no longer write to their objects.
        FinishAppearance();
        for (int id : m_leaveTweens) {
            m_tweens->Stop(id);
        }
        m_leaveTweens.clear();
        m_leavingLines.clear();
        if (!leave.empty()) {
            if (!m_positionsValid) {
                ComputePositions();
            }
            StartTweens(leave, 0, true, m_lines);
            // The old lines move to the leaving list and keep being drawn. With an empty `leave`
            // they are dropped at once.
            m_leavingLines = std::move(m_lines);
        }
    }
    m_lines.clear();
    m_positionsValid = false;
    m_charCount = 0;
    m_displayMark = 0;
    m_currentLine = 0;
    m_lineTop = 0;
    m_lines.push_back(CreateLine());
    // While an indent is still open, the new page starts with a spacer so its first line stays
    // indented.
    if (!m_indentPositions.empty()) {
        Current().AddBlock(CreateSpacer());
    }
    AddDirty(kDirtyContent);
}

void CTextLayer::ShowPage(const CTweenList& appear) {
    // Cancels a hide pending from an earlier "sceout" so it cannot hide the layer that is shown
    // again here.
    m_hidePending = false;
    for (int id : m_leaveTweens) {
        m_tweens->Stop(id);
    }
    m_leaveTweens.clear();
    SetVisible(true);
    // Laid out again: a "sceout" before left the characters where its
    // tweens ended.
    ComputePositions();
    StartTweens(appear, 0, false, m_lines);
}

void CTextLayer::HidePage(const CTweenList& leave) {
    FinishAppearance();
    if (!m_positionsValid) {
        ComputePositions();
    }
    StartTweens(leave, 0, true, m_lines);
    // The flag stays set only while leave tweens are running; when none were started, the layer
    // hides right away.
    m_hidePending = true;
    if (IsLeaveDone()) {
        m_hidePending = false;
        SetVisible(false);
    }
}

}  // namespace korvane
