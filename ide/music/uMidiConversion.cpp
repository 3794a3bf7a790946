// The second and third stage of the MIDI import: notes quantised to rows,
// spread over the engine's channels, and written as a tracker document.
#include "music/MusicDocument.h"
#include "music/MusicTables.h"
#include "music/uGmMappingTables.h"
#include "music/uMidiImporter.h"

#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {
// Compared with R in Run. The table holds one row more than R, so the largest document has 8193
// rows.
constexpr int kMaxImportRows = 8192;

// A field at -1 is absent. A cell may hold a volume and no note, which is how ApplyVolumes changes
// a tone that is already sounding.
struct TToneCell {
    int note = -1, inst = -1, volume = -1;  // note -2: an off marker
};
// The period decides whether there is a hit: Output ignores the other two fields while it is -1.
struct TNoiseCell {
    int period = -1, inst = -1, volume = -1;
};
// The meaning of value depends on kind: milliseconds per tick for a tempo, the target in
// millihertz for a slide, nothing for an end. The order field breaks ties between commands on the
// same tick and is not written out.
struct TImportTimedCmd {
    int tick = 0, kind = 0, ch = 0;  // kind 0 tempo, 1 toneSlide, 2 end
    int64_t value = 0;
    int ticks = 0, order = 0;
};
struct TImportRow {
    TToneCell tone[4];
    TNoiseCell noise;
    std::vector<TImportTimedCmd> cmds;
    // Lets ImportTempos keep a row to one tempo command.
    bool hasTempo = false;
    int tempoMs = -1;
};
// A note that has found a tone channel. It is a copy because a later note on that channel may
// shorten its end, and the volume and bend passes must see the shortened one. The end row and end
// tick are exclusive.
struct TAssignedTone {
    int midiChannel, toneChannel, note, velocity;
    int64_t startTick, endTick;
    int startRow, endRow, order, instrument;
};
// The placing state of one tone channel. pendingOff is the row of the off marker its latest note
// left, or -1. busyUntil is the first row where a new note may start. lastAssigned is an index
// into assigned rather than a pointer, since that vector grows.
struct TVoice {
    int pendingOff = -1, lastNote = -1, lastMidiChannel = -1, busyUntil = 0, lastAssigned = -1;
};

// Ordered before another event of the same tick with a higher sequence number.
template <class E> bool Before(const E& e, int64_t tick, int order) {
    return e.tick < tick || (e.tick == tick && e.order < order);
}

// The same tick-then-order ordering that Before tests. The binary searches in TChannelIndex give
// wrong answers on a list sorted in any other way.
template <class E> void SortByTime(std::vector<E>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const E& x, const E& y) { return x.tick != y.tick ? x.tick < y.tick : x.order < y.order; });
}

// A MIDI channel's events in a list sorted by tick and order: what is in
// force before a point and what falls in a tick range are binary searches,
// not scans of the whole file's list for every note.
template <class E> class TChannelIndex {
public:
    // Keeps a pointer to the list and positions in it, so the list must already be sorted and must
    // not be reordered or resized afterwards. The filter lets two indexes share one list, as the
    // volume and expression indexes do.
    template <class Keep> void Build(const std::vector<E>& events, Keep keep) {
        for (auto& c : at) c.clear();
        list = &events;
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].channel >= 0 && events[i].channel < 16 && keep(events[i])) at[size_t(events[i].channel)].push_back(i);
    }
    void Build(const std::vector<E>& events) {
        Build(events, [](const E&) { return true; });
    }
    // The channel's last event before the tick, or at it with a lower order.
    const E* LastBefore(int ch, int64_t tick, int order) const {
        // The channel is not checked here and must be 0 to 15.
        const std::vector<size_t>& c = at[size_t(ch)];
        // Finds the first event that is not before the point, then steps back one. With events at
        // tick 480 of order 5 and 9, asking for tick 480, order 7 yields the one of order 5. With
        // nothing before the point the result is null, and callers put in their own default.
        const auto end = std::partition_point(c.begin(), c.end(), [&](size_t i) { return Before((*list)[i], tick, order); });
        return end == c.begin() ? nullptr : &(*list)[*(end - 1)];
    }
    // The channel's events with from <= tick < to, in time order.
    std::vector<const E*> Within(int ch, int64_t from, int64_t to) const {
        const std::vector<size_t>& c = at[size_t(ch)];
        // Order is not looked at here, so an event on the note's own start tick is included even
        // when LastBefore has already reported it.
        auto first = std::partition_point(c.begin(), c.end(), [&](size_t i) { return (*list)[i].tick < from; });
        std::vector<const E*> out;
        for (; first != c.end() && (*list)[*first].tick < to; ++first) out.push_back(&(*list)[*first]);
        return out;
    }

private:
    const std::vector<E>* list = nullptr;
    std::array<std::vector<size_t>, 16> at;
};

// Run drives the conversion in a fixed sequence: notes are rounded to rows, tempos placed,
// instruments chosen, notes spread over four tone channels and one noise cell per row, then
// volumes and pitch bends laid over the result and everything written as JSON. The stages share
// the rows table and the assigned list: PlaceNotes fills both, and the later passes read the list
// to find which cells to change. The counters gathered on the way feed Summary. An instance is
// meant for one run, since nothing resets the voices, counters or assigned notes.
class TConverter {
public:
    TConverter(TMidiAnalysis& a, const TMidiImportOptions& o) : a(a), o(o) {
        // Q is the number of rows in a quarter note: option 0 gives 2, option 2 gives 8 and
        // everything else 4.
        Q = o.Quantization == 0 ? 2 : o.Quantization == 2 ? 8 : 4;
    }

    // Each refusal comes before the row table is allocated and leaves json and summary untouched.
    // The analysis is changed in place: its notes receive rows and instruments, and its lists are
    // sorted.
    bool Run(const QString& name, QString& json, QString& summary, QString& error) {
        // RowOf divides by this value, so it has to be positive before a tick is converted. The
        // comma expression stores the message and then yields false.
        if (a.ppq <= 0) return (error = "Invalid MIDI PPQ division"), false;
        if (a.notes.empty()) return (error = "The MIDI file contains no note events"), false;
        int last = 0;
        for (TMidiNote& n : a.notes) {
            n.startRow = RowOf(n.startTick);
            n.endRow = RowOf(n.endTick);
            // A short note can round to the same row at both ends. With 480 ticks to the quarter
            // and 4 rows, ticks 0 to 30 both give row 0, so the end becomes 1 and the note keeps
            // one row before its off marker.
            if (n.endRow <= n.startRow) n.endRow = n.startRow + 1;
            last = std::max(last, n.endRow);
        }
        // PlaceNotes takes runs of equal startRow as one group, so the row is the first key. Tick
        // and order then settle who comes first within a row.
        std::stable_sort(a.notes.begin(), a.notes.end(), [](const TMidiNote& x, const TMidiNote& y) {
            if (x.startRow != y.startRow) return x.startRow < y.startRow;
            if (x.startTick != y.startTick) return x.startTick < y.startTick;
            return x.order < y.order;
        });
        // With a highest end row of 16, R is 17 and the table runs from row 0 to row 17. Row 16
        // takes the last off marker, and row 17 takes the end command when the song does not loop.
        R = std::max(1, last + 1);
        if (R > kMaxImportRows) {
            error = QString("MIDI import would create %1 rows; maximum is %2").arg(R).arg(kMaxImportRows);
            return false;
        }
        rows.assign(size_t(R) + 1, TImportRow{});
        std::stable_sort(a.tempos.begin(), a.tempos.end(), [](const TMidiTempo& x, const TMidiTempo& y) { return x.tick < y.tick; });
        // The sorts must come before the Build calls, which store positions in these lists.
        SortByTime(a.programs);
        SortByTime(a.bends);
        SortByTime(a.bendRanges);
        SortByTime(a.volumes);
        programs.Build(a.programs);
        bends.Build(a.bends);
        bendRanges.Build(a.bendRanges);
        cc7s.Build(a.volumes, [](const TMidiVolumeEvent& e) { return e.controller == 7; });
        // Volume events of any controller other than 7 count as expression.
        cc11s.Build(a.volumes, [](const TMidiVolumeEvent& e) { return e.controller != 7; });
        ImportTempos();
        ChannelMap();
        AssignInstruments();
        // Needs the instruments already chosen, because each placed tone copies its note's
        // instrument. The volume and bend passes follow because they depend on the tones' final
        // ends.
        PlaceNotes();
        ApplyVolumes();
        if (o.PitchBendSlides) ApplyBendSlides();
        json = Output();
        summary = Summary(name);
        return true;
    }

private:
    // Far-off ticks (long delta times) stay representable; they are refused as too many rows.
    int RowOf(int64_t tick) const {
        // With Q at 4 and 480 ticks to the quarter, tick 700 gives 5.83 and so row 6. In the
        // default rounding mode exact halves go to the even row: tick 60 (0.5) to row 0, tick 180
        // (1.5) to row 2.
        const double row = std::nearbyint(double(Q) * double(tick) / double(a.ppq));
        // Half the int range leaves room for the additions of 1 in Run without overflow.
        return int(std::clamp(row, double(INT_MIN / 2), double(INT_MAX / 2)));
    }
    // R itself counts as inside, because the table has R + 1 entries.
    bool RowInside(int row) const { return row >= 0 && row <= R; }
    int Target(int ch) const {
        // As PlaceNotes reads it, 1 ignores the channel, 2 to 5 fix it to tone channel 0 to 3, and
        // 6 sends it to the drums. Other values become 0, which leaves the choice to the strategy.
        const int t = o.ChannelTargets[size_t(ch)];
        return t >= 1 && t <= 6 ? t : 0;
    }

    int TickMsForTempo(int micros, bool& clamped) const {
        // A quarter note has Q rows of 4 ticks. At 500000 microseconds and Q of 4 that is 500 / 16
        // = 31.25, so 31 ms a tick. A result outside 1 to 255 is limited and reported through
        // clamped.
        const int raw = int(std::nearbyint(float(micros) / 1000.0f / float(Q * 4)));
        clamped = raw < 1 || raw > 255;
        return std::clamp(raw, 1, 255);
    }

    // The row is used as an index unchecked, so callers test it first. The command sits on tick 0
    // of its row.
    void AddTempo(int row, int tickMs, int order) {
        rows[size_t(row)].cmds.push_back({0, 0, 0, tickMs, 0, order});
        rows[size_t(row)].hasTempo = true;
        rows[size_t(row)].tempoMs = tickMs;
    }

    void ImportTempos() {
        // 500000 microseconds, which is 120 beats a minute, holds when no usable tempo stands at
        // tick 0.
        int current = 500000, positive = 0, atZero = 0;
        size_t i = 0;
        // Of several tempos at tick 0 the last positive one wins, and the group counts as one
        // import. Three events with two positive ones give 1 imported and 2 skipped.
        for (; i < a.tempos.size() && a.tempos[i].tick == 0; ++i) {
            ++atZero;
            if (a.tempos[i].microsPerQuarter > 0) {
                current = a.tempos[i].microsPerQuarter;
                ++positive;
            }
        }
        if (positive > 0) ++tempoImported;
        tempoSkipped += atZero - (positive > 0 ? 1 : 0);
        bool clamped = false;
        tickMs = TickMsForTempo(current, clamped);
        if (clamped && positive > 0) ++tempoClamped;
        initialTempo = current;
        // The very low order sorts this ahead of other commands on tick 0 of the first row.
        AddTempo(0, tickMs, -1000000);
        int inForce = tickMs;
        for (; i < a.tempos.size(); ++i) {
            const TMidiTempo& t = a.tempos[i];
            const int ms = t.microsPerQuarter > 0 ? TickMsForTempo(t.microsPerQuarter, clamped) : 0;
            const int row = RowOf(t.tick);
            // Besides unusable values this skips a change that rounds to the tick length already
            // in force, and row R when it is to hold the end command. The first tempo in a row
            // keeps it, so a later change that rounds to row 0 gives way to the initial one.
            if (t.microsPerQuarter <= 0 || ms == inForce || !RowInside(row) || (row == R && !o.Loop) ||
                rows[size_t(row)].hasTempo) {
                ++tempoSkipped;
                continue;
            }
            AddTempo(row, ms, int(i));
            ++tempoImported;
            if (clamped) ++tempoClamped;
            inForce = ms;
        }
    }

    // Gives the up to four MIDI channels with the most notes a tone channel of their own, for
    // strategy 2. The rest stay at -1, and that strategy drops their notes.
    void ChannelMap() {
        channelTone.fill(-1);
        std::array<int, 16> count{};
        for (const TMidiNote& n : a.notes)
            if (n.channel != 9) ++count[size_t(n.channel)];
        std::array<int, 16> byCount{};
        for (int c = 0; c < 16; ++c) byCount[size_t(c)] = c;
        // The sort is stable, so the lower MIDI channel wins a tie. Counts of 10, 40 and 40 on
        // channels 0, 1 and 2 give tone channels 2, 0 and 1.
        std::stable_sort(byCount.begin(), byCount.end(), [&](int x, int y) { return count[size_t(x)] > count[size_t(y)]; });
        int tone = 0;
        for (int c : byCount)
            if (tone < 4 && c != 9 && count[size_t(c)] > 0) channelTone[size_t(c)] = tone++;
    }

    void AssignInstruments() {
        for (TMidiNote& n : a.notes) {
            n.instrument = 0;
            const int t = Target(n.channel);
            // Channel 9 is the General MIDI drum channel. Notes skipped here keep instrument 0 and
            // mark nothing in toneUsed.
            if (n.channel == 9 || t == 1 || t == 6) continue;
            // A program change on the note's own tick counts if its order is lower. With none
            // before the note, -1 is passed on.
            const TMidiProgramEvent* p = programs.LastBefore(n.channel, n.startTick, n.order);
            const int program = p ? p->program : -1;
            n.instrument = InstrumentForProgram(program, a.channels[size_t(n.channel)].highestNote);
            // Output hands these marks to the instrument writer. The index must be below 128.
            toneUsed[size_t(n.instrument)] = true;
        }
    }

    // Without an earlier event the wheel counts as centred, which is 0.
    int BendBefore(int ch, int64_t tick, int order) const {
        const TMidiPitchBendEvent* e = bends.LastBefore(ch, tick, order);
        return e ? e->value : 0;
    }

    // Tells whether the note will need slides, in which case it gets its tone channel to itself.
    // At a range of 2 semitones, 128 of 8192 is about 0.03 semitone; ApplyBendSlides uses the same
    // threshold.
    bool HasBend(const TMidiNote& n) const {
        if (a.bends.empty()) return false;
        const int b0 = BendBefore(n.channel, n.startTick, n.order);
        if (std::abs(b0) >= 128) return true;
        for (const TMidiPitchBendEvent* e : bends.Within(n.channel, n.startTick, n.endTick))
            if (std::abs(e->value) >= 128 || std::abs(e->value - b0) >= 128) return true;
        return false;
    }

    // An off marker does not block the cell, as its note value is below zero too. A bent note
    // blocks the channel through busyUntil until its end row.
    bool CanStart(const TMidiNote& n, int tc) const {
        return tc >= 0 && tc <= 3 && RowInside(n.startRow) && rows[size_t(n.startRow)].tone[tc].note < 0 &&
               voices[size_t(tc)].busyUntil <= n.startRow;
    }

    // Places one note or counts it as dropped. Notes must arrive in ascending row order, because
    // the cutting of the previous note and busyUntil both rely on it.
    void AssignTone(const TMidiNote& n, int tc, bool exclusive) {
        if (!CanStart(n, tc)) {
            ++tonesDropped;
            return;
        }
        TVoice& v = voices[size_t(tc)];
        // The previous note's off marker would silence the new note part way through. If that note
        // was to end at row 8 and this one starts at row 4, the marker in row 8 goes. The test for
        // -2 spares a cell that holds something else by now.
        if (v.pendingOff >= n.startRow) {
            TToneCell& off = rows[size_t(v.pendingOff)].tone[tc];
            if (off.note == -2) off.note = -1;
            v.pendingOff = -1;
        }
        if (v.lastAssigned >= 0) {
            TAssignedTone& prev = assigned[size_t(v.lastAssigned)];
            if (prev.endRow > n.startRow) {
                // Cuts the earlier tone where the new one starts, so that later volume and bend
                // events are not written for it. The end tick stays at least one past the start,
                // which keeps its range from being empty.
                prev.endRow = n.startRow;
                prev.endTick = std::max(n.startTick, prev.startTick + 1);
            }
        }
        // Velocity 100 gives 201. This volume is provisional: ApplyVolumes replaces it for every
        // placed tone.
        rows[size_t(n.startRow)].tone[tc] = {n.note, n.instrument, std::clamp(2 * n.velocity + 1, 1, 255)};
        v.lastNote = n.note;
        v.lastMidiChannel = n.channel;
        assigned.push_back({n.channel, tc, n.note, n.velocity, n.startTick, n.endTick, n.startRow, n.endRow, n.order,
                            n.instrument});
        v.lastAssigned = int(assigned.size()) - 1;
        ++tonesPlaced;
        // Slides address a tone channel and not a note, so another note starting there would be
        // caught by the bends of this one.
        if (exclusive) v.busyUntil = n.endRow;
        v.pendingOff = -1;
        if (n.endRow <= R) {
            TToneCell& end = rows[size_t(n.endRow)].tone[tc];
            // Writes the off marker into a cell without a note, and remembers the row so that the
            // next note can take it back.
            if (end.note == -1 || end.note == -2) {
                end.note = -2;
                v.pendingOff = n.endRow;
            }
        }
    }

    // The end row is exclusive: a tone ending at row 8 no longer sounds there.
    bool Sounding(int tc, int row) const {
        const TVoice& v = voices[size_t(tc)];
        return v.lastAssigned >= 0 && assigned[size_t(v.lastAssigned)].endRow > row;
    }

    int VoiceScore(const TMidiNote& n, int tc) const {
        const TVoice& v = voices[size_t(tc)];
        // Favours the MIDI channel that last used the voice, then long, loud and nearby notes.
        // Same channel, 4 rows, velocity 100 and 5 semitones away scores 512 + 64 + 200 - 20 =
        // 756. The channel bonus equals 32 rows of length, so a much longer note from elsewhere
        // can still win.
        int score = (v.lastMidiChannel == n.channel ? 512 : 0) + 16 * std::max(1, n.endRow - n.startRow) + 2 * n.velocity;
        if (v.lastNote >= 0) score -= 4 * std::abs(n.note - v.lastNote);
        return score;
    }

    // Expects candidates that share one start row. Strategy 1 puts them on the tone channels in
    // list order, strategy 2 follows ChannelMap, and otherwise each tone channel picks the best
    // scoring note left.
    void PlaceCandidates(const std::vector<const TMidiNote*>& c) {
        const int strategy = o.Strategy == 1 || o.Strategy == 2 ? o.Strategy : 0;
        if (strategy == 1) {
            for (size_t i = 0; i < c.size(); ++i) {
                // AssignTone counts its own refusals, so just the notes beyond the fourth are
                // counted here.
                if (i < 4) AssignTone(*c[i], int(i), HasBend(*c[i]));
                else ++tonesDropped;
            }
        } else if (strategy == 2) {
            for (const TMidiNote* n : c) {
                const int tc = channelTone[size_t(n->channel)];
                if (tc < 0) ++tonesDropped;
                else AssignTone(*n, tc, HasBend(*n));
            }
        } else {
            std::vector<bool> used(c.size(), false);
            // A free channel goes before one whose note still sounds: a new
            // note there would cut the held one short.
            std::vector<int> order;
            // If channels 0 and 2 are sounding, the order becomes 1, 3, 0, 2.
            for (int pass = 0; pass < 2; ++pass)
                for (int tc = 0; tc < 4; ++tc)
                    if (Sounding(tc, c.empty() ? 0 : c.front()->startRow) == (pass == 1)) order.push_back(tc);
            for (int tc : order) {
                int best = -1, bestScore = INT_MIN;
                for (size_t i = 0; i < c.size(); ++i) {
                    // Testing CanStart first means the AssignTone below does not refuse the note.
                    // Otherwise that note would be marked as used and counted as dropped there.
                    if (used[i] || !CanStart(*c[i], tc)) continue;
                    const int s = VoiceScore(*c[i], tc);
                    // The strict comparison leaves a tie with the earlier candidate.
                    if (best < 0 || s > bestScore) {
                        best = int(i);
                        bestScore = s;
                    }
                }
                if (best < 0) continue;
                used[size_t(best)] = true;
                AssignTone(*c[size_t(best)], tc, HasBend(*c[size_t(best)]));
            }
            tonesDropped += int(std::count(used.begin(), used.end(), false));
        }
    }

    // Walks the sorted notes one row at a time. Notes with a fixed tone channel are placed at
    // once, the others are collected until the row is complete, so fixed notes have first claim on
    // the cells.
    void PlaceNotes() {
        for (size_t g = 0; g < a.notes.size();) {
            const int row = a.notes[g].startRow;
            std::vector<const TMidiNote*> candidates;
            int bestPriority = INT_MIN;
            for (; g < a.notes.size() && a.notes[g].startRow == row; ++g) {
                const TMidiNote& n = a.notes[g];
                const int t = Target(n.channel);
                bool drum = false;
                if (t == 1) {
                    ++ignoredByMap;
                } else if (t >= 2 && t <= 5) {
                    AssignTone(n, t - 2, HasBend(n));
                } else if (t == 6) {
                    if (o.ImportDrums && RowInside(n.startRow)) drum = true;
                    else ++drumsDropped;
                } else if (n.channel != 9) {
                    candidates.push_back(&n);
                } else {
                    drum = o.ImportDrums && RowInside(n.startRow);
                }
                if (!drum) continue;
                const TDrumHit hit = DrumFor(n.note, n.velocity);
                // A row has one noise cell, and the hit of highest priority takes it. On a tie the
                // earlier hit stays.
                if (hit.priority > bestPriority) {
                    bestPriority = hit.priority;
                    rows[size_t(row)].noise = {hit.period, hit.drumId, hit.volume};
                } else {
                    ++drumsDropped;
                }
            }
            // Counts rows that received a hit, not drum notes.
            if (bestPriority != INT_MIN) ++drumHits;
            PlaceCandidates(candidates);
        }
    }

    // Works in two passes: first the volume each tone starts with, then the changes that arrive
    // while it sounds. The second pass may overwrite a start volume when an event falls in the
    // same row.
    void ApplyVolumes() {
        // Scales one controller by the other, and the 63 rounds to nearest: 100 and 64 give 6463 /
        // 127 = 50. Two values of 127 stay at 127.
        auto expression = [](int cc7, int cc11) { return (cc7 * cc11 + 63) / 127; };
        for (const TAssignedTone& t : assigned) {
            if (!RowInside(t.startRow)) continue;
            // A controller not yet heard counts as 127, which leaves the other one unscaled. The
            // running values further down start from the same default.
            const TMidiVolumeEvent* e7 = cc7s.LastBefore(t.midiChannel, t.startTick, t.order);
            const TMidiVolumeEvent* e11 = cc11s.LastBefore(t.midiChannel, t.startTick, t.order);
            rows[size_t(t.startRow)].tone[t.toneChannel].volume =
                NoteVolume(t.velocity, expression(e7 ? e7->value : 127, e11 ? e11->value : 127), t.instrument);
        }
        // The events in time order against each channel's sounding tones: the
        // tones by start, taken in as events reach their start and let go
        // once an event is past their end.
        std::array<std::vector<size_t>, 16> byStart, sounding;
        std::array<size_t, 16> next{};
        for (size_t i = 0; i < assigned.size(); ++i) byStart[size_t(assigned[i].midiChannel)].push_back(i);
        for (auto& list : byStart)
            std::stable_sort(list.begin(), list.end(), [&](size_t x, size_t y) { return assigned[x].startTick < assigned[y].startTick; });
        std::array<int, 16> cc7{}, cc11{};
        cc7.fill(127);
        cc11.fill(127);
        std::vector<size_t> hit;
        for (const TMidiVolumeEvent& e : a.volumes) {
            const size_t ch = size_t(e.channel);
            (e.controller == 7 ? cc7 : cc11)[ch] = e.value;
            for (; next[ch] < byStart[ch].size() && assigned[byStart[ch][next[ch]]].startTick <= e.tick; ++next[ch])
                sounding[ch].push_back(byStart[ch][next[ch]]);
            // Events come in time order, so a tone that has ended by this one cannot be needed by
            // a later one.
            std::erase_if(sounding[ch], [&](size_t i) { return assigned[i].endTick <= e.tick; });
            const int row = RowOf(e.tick);
            bool applied = false;
            if (RowInside(row)) {
                hit = sounding[ch];
                std::sort(hit.begin(), hit.end());  // the order the tones were placed in
                for (size_t i : hit) {
                    const TAssignedTone& t = assigned[i];
                    // Two events in one row write the same cell, so the later one stands.
                    rows[size_t(row)].tone[t.toneChannel].volume = NoteVolume(t.velocity, expression(cc7[ch], cc11[ch]), t.instrument);
                    applied = true;
                }
            }
            // An event counts as applied once, however many tones it reached.
            ++(applied ? volumesApplied : volumesSkipped);
        }
    }

    static int64_t BendMilliHz(double x) {
        const double whole = std::round(x);
        // A bend that lands on a whole note takes the table's frequency, so it matches that note
        // played directly. In between, the pitch is reckoned from 440 Hz at note 69: 69.5 gives
        // 452893 millihertz.
        if (std::fabs(x - whole) <= 1e-9 && whole >= 0 && whole <= 127) return MusicTables::NoteMilliHz(int(whole));
        const double hz = 440.0 * std::pow(2.0, (x - 69.0) / 12.0) * 1000.0;
        return std::clamp<int64_t>(int64_t(std::nearbyint(hz)), 1, 65535000);
    }

    double RangeAt(int ch, int64_t tick, int order) const {
        const TMidiPitchBendRangeEvent* e = bendRanges.LastBefore(ch, tick, order);
        // Without a range event the wheel spans 2 semitones either way.
        return e ? e->semitones + e->cents / 100.0 : 2.0;
    }

    int64_t BentFrequency(const TAssignedTone& t, int value, int64_t tick, int order) const {
        // A value of 4096 at a range of 2 semitones is 0.5 * 2 = 1, so note 60 sounds as 61. The
        // range is the one in force at the given point, not at the note's start.
        const double semis = std::clamp(value, -8192, 8191) / 8192.0 * RangeAt(t.midiChannel, tick, order);
        return BendMilliHz(t.note + semis);
    }

    bool AddToneSlide(int row, int tick, int tc, int64_t milliHz, int ticks, int order) {
        // A cell with an off marker takes no slide, as its tone ends there.
        if (!RowInside(row) || tc < 0 || tc > 3 || milliHz < 1 || rows[size_t(row)].tone[tc].note == -2) return false;
        auto& cmds = rows[size_t(row)].cmds;
        const TImportTimedCmd cmd{std::clamp(tick, 0, 255), 1, tc, std::clamp<int64_t>(milliHz, 1, 65535000),
                                  std::clamp(ticks, 0, 255), order};
        // One tone channel keeps a single slide per tick. A later one replaces the earlier and
        // still counts as added.
        for (TImportTimedCmd& c : cmds)
            if (c.kind == 1 && c.tick == cmd.tick && c.ch == tc) return (c = cmd), true;
        cmds.push_back(cmd);
        return true;
    }

    void ApplyBendSlides() {
        // Counts song ticks, four to a row. With 480 to the quarter and Q of 4, MIDI tick 150
        // gives position 5, which is row 1, tick 1.
        auto position = [&](int64_t tick) { return int64_t(std::nearbyint(double(tick) * Q * 4 / double(a.ppq))); };
        for (const TAssignedTone& t : assigned) {
            int b = BendBefore(t.midiChannel, t.startTick, t.order);
            if (std::abs(b) >= 128) {
                // A wheel already off centre when the note starts becomes a slide of length 0 on
                // its first tick.
                const bool added = AddToneSlide(t.startRow, 0, t.toneChannel, BentFrequency(t, b, t.startTick, t.order), 0, t.order);
                ++(added ? slidesApplied : slidesSkipped);
            }
            const std::vector<const TMidiPitchBendEvent*> during = bends.Within(t.midiChannel, t.startTick, t.endTick);
            for (size_t i = 0; i < during.size(); ++i) {
                const TMidiPitchBendEvent& e = *during[i];
                // Compares with the last bend applied, not the last event, so small steps add up.
                // From 0, a value of 100 is skipped but a following 200 is applied.
                if (std::abs(e.value - b) < 128) {
                    ++slidesSkipped;
                    continue;
                }
                const int64_t p = position(e.tick);
                const int64_t row = p / 4;
                // Notes round to the nearest row while this position is cut down to its row, so a
                // bend just after a note's start can fall in the row before it. Such a bend is
                // skipped.
                if (row < t.startRow || row > t.endRow - 1) {
                    ++slidesSkipped;
                    continue;
                }
                // The slide lasts until the next bend at a later position: positions 5 and 11 give
                // 6 ticks. With none to follow it takes one row.
                int64_t length = 4;
                for (size_t j = i + 1; j < during.size(); ++j)
                    if (position(during[j]->tick) > p) {
                        length = position(during[j]->tick) - p;
                        break;
                    }
                const bool added = AddToneSlide(int(row), int(p % 4), t.toneChannel, BentFrequency(t, e.value, e.tick, e.order),
                                                int(std::min<int64_t>(length, 255)), e.order);
                if (added) {
                    ++slidesApplied;
                    b = e.value;
                } else {
                    ++slidesSkipped;
                }
            }
        }
    }

    QString Output() {
        // The highest possible order puts the end behind other commands on tick 0 of the last row.
        if (!o.Loop) rows[size_t(R)].cmds.push_back({0, 2, 0, 0, 0, INT_MAX});
        std::array<int, 128> modulation{};
        if (o.ModulationVibrato)
            for (const TMidiNote& n : a.notes)
                modulation[size_t(n.instrument)] = std::max(modulation[size_t(n.instrument)], a.maxModulation[size_t(n.channel)]);
        std::array<bool, kGmDrumKindCount> drumUsed{};
        // Drum instruments are numbered from 128 up, so subtracting 128 gives the index of the
        // drum kind.
        for (const TImportRow& r : rows)
            if (r.noise.inst >= 128) drumUsed[size_t(r.noise.inst - 128)] = true;
        Json doc;
        doc["version"] = 1;
        doc["format"] = "tracker";
        doc["tickMs"] = tickMs;
        doc["volume"] = std::clamp(o.MasterVolume, 0, 255);
        doc["loop"] = o.Loop;
        doc["loopStartRow"] = 0;
        // Must agree with the 4 used in TickMsForTempo, ApplyBendSlides and Summary, or tempo and
        // slides would no longer fit the rows.
        doc["rowTicks"] = 4;
        Json instruments = Json::array();
        vibratoInstruments = WriteImportInstruments(instruments, toneUsed, modulation, drumUsed);
        toneInstruments = int(std::count(toneUsed.begin(), toneUsed.end(), true));
        doc["instruments"] = std::move(instruments);
        Json out = Json::array();
        for (TImportRow& r : rows) {
            // An empty row is still written, so that a row's place in the array remains its
            // number.
            Json row = Json::object();
            for (int c = 0; c < 4; ++c) {
                const TToneCell& cell = r.tone[c];
                if (cell.note == -1 && cell.inst < 0 && cell.volume < 0) continue;
                Json j = Json::object();
                if (cell.note == -2) j["off"] = true;
                else if (cell.note >= 0) j["note"] = cell.note;
                if (cell.inst >= 0) j["inst"] = cell.inst;
                if (cell.volume >= 0) j["volume"] = cell.volume;
                row["ch" + std::to_string(c)] = std::move(j);
            }
            if (r.noise.period >= 0) {
                Json j;
                j["period"] = r.noise.period;
                if (r.noise.inst >= 0) j["inst"] = r.noise.inst;
                if (r.noise.volume >= 0) j["volume"] = r.noise.volume;
                row["noise"] = std::move(j);
            }
            if (!r.cmds.empty()) {
                // Slides were added tone by tone, so the commands of a row are not yet in time
                // order.
                std::stable_sort(r.cmds.begin(), r.cmds.end(), [](const TImportTimedCmd& x, const TImportTimedCmd& y) {
                    return x.tick != y.tick ? x.tick < y.tick : x.order < y.order;
                });
                Json cmds = Json::array();
                for (const TImportTimedCmd& c : r.cmds) {
                    Json j;
                    j["tick"] = c.tick;
                    if (c.kind == 0) {
                        j["type"] = "tempo";
                        j["tickMs"] = c.value;
                    } else if (c.kind == 1) {
                        j["type"] = "toneSlide";
                        j["ch"] = c.ch;
                        j["targetMilliHz"] = c.value;
                        j["ticks"] = c.ticks;
                    } else {
                        j["type"] = "end";
                    }
                    cmds.push_back(std::move(j));
                }
                row["cmds"] = std::move(cmds);
            }
            out.push_back(std::move(row));
        }
        doc["rows"] = std::move(out);
        return QString::fromUtf8(MusicDocument::MusicJsonText(doc));
    }

    // Has to run after Output, which sets the two instrument counts. The row count is R + 1, the
    // number of rows written.
    QString Summary(const QString& name) const {
        const QString shown = name.isEmpty() ? QString("Imported MIDI") : name;
        const QStringList lines = {
            "Imported \"" + shown + "\"",
            QString("MIDI type: %1, tracks: %2, PPQ: %3").arg(a.format).arg(a.trackCount).arg(a.ppq),
            QString("Quantization: %1, strategy: %2").arg(QuantizationLabel(o.Quantization), StrategyLabel(o.Strategy)),
            QString("Rows: %1, initial tickMs: %2, rowTicks: %3, initial BPM: %4")
                .arg(R + 1).arg(tickMs).arg(4).arg(60000000.0 / initialTempo, 0, 'f', 2),
            QString("Tone notes imported: %1, dropped: %2").arg(tonesPlaced).arg(tonesDropped),
            QString("Drum hits imported: %1, dropped: %2").arg(drumHits).arg(drumsDropped),
            QString("Ignored by channel map: %1").arg(ignoredByMap),
            QString("Tempo changes imported: %1, skipped: %2, clamped: %3").arg(tempoImported).arg(tempoSkipped).arg(tempoClamped),
            QString("Volume (CC7/CC11) events applied: %1, skipped: %2").arg(volumesApplied).arg(volumesSkipped),
            QString("Tone instruments emitted: %1").arg(toneInstruments),
            QString("Pitch bend range events: %1").arg(a.bendRanges.size()),
            QString("Pitch bend slides applied: %1, skipped: %2").arg(slidesApplied).arg(slidesSkipped),
            QString("Vibrato instruments (modulation + idiomatic): %1").arg(vibratoInstruments),
            QString("Sustain events: %1").arg(a.sustainEventCount),
            QString("Skipped metadata/bank-select events: %1 (metadata: %2, bank select: %3)")
                .arg(a.metadataSkipped + a.bankSelectSkipped).arg(a.metadataSkipped).arg(a.bankSelectSkipped),
            QString("Unsupported MIDI events ignored: %1 (controllers: %2, channel: %3, sysex: %4)")
                .arg(a.unsupportedTotal).arg(a.controllersUnsupported).arg(a.channelEventsUnsupported).arg(a.sysexCount),
        };
        return lines.join("\r\n");
    }

    // Both are references, so the analysis and the options must outlive the converter.
    TMidiAnalysis& a;
    const TMidiImportOptions& o;
    int Q = 4, R = 1, tickMs = 31, initialTempo = 500000;
    std::vector<TImportRow> rows;
    std::vector<TAssignedTone> assigned;
    TChannelIndex<TMidiProgramEvent> programs;
    TChannelIndex<TMidiPitchBendEvent> bends;
    TChannelIndex<TMidiPitchBendRangeEvent> bendRanges;
    TChannelIndex<TMidiVolumeEvent> cc7s, cc11s;
    std::array<TVoice, 4> voices{};
    std::array<int, 16> channelTone{};
    std::array<bool, 128> toneUsed{};
    int tonesPlaced = 0, tonesDropped = 0, drumHits = 0, drumsDropped = 0, ignoredByMap = 0;
    int tempoImported = 0, tempoSkipped = 0, tempoClamped = 0, volumesApplied = 0, volumesSkipped = 0;
    int slidesApplied = 0, slidesSkipped = 0, toneInstruments = 0, vibratoInstruments = 0;
};
}  // namespace

// Takes the analysis by value because the converter sorts and fills it in, and the caller's copy
// should not change. On failure both texts are cleared again and error holds the reason.
bool ConvertMidiAnalysis(TMidiAnalysis analysis, const QString& name, const TMidiImportOptions& options, QString& json,
                         QString& summary, QString& error) {
    json.clear();
    summary.clear();
    TConverter converter(analysis, options);
    if (converter.Run(name, json, summary, error)) return true;
    json.clear();
    summary.clear();
    return false;
}

bool ImportMidiFile(const QString& path, const QString& name, const TMidiImportOptions& options, QString& json,
                    QString& summary, QString& error) {
    // Cleared before the read, so a file that cannot be read leaves no earlier result behind.
    json.clear();
    summary.clear();
    QByteArray bytes;
    return ReadMidiFileBytes(path, bytes, error) && ImportMidiBytes(bytes, name, options, json, summary, error);
}

bool ImportMidiBytes(const QByteArray& bytes, const QString& name, const TMidiImportOptions& options, QString& json,
                     QString& summary, QString& error) {
    json.clear();
    summary.clear();
    TMidiAnalysis analysis;
    if (!ReadMidiBytes(bytes, options.SustainPedal, analysis, error)) return false;
    // The analysis is not used again here, so it is moved rather than copied with all its event
    // lists.
    return ConvertMidiAnalysis(std::move(analysis), name, options, json, summary, error);
}
