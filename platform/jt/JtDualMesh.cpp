#include "platform/jt/JtDualMesh.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jt {
namespace {

/// The most slots (vertex-face incidences) either side of the dual mesh may have.
constexpr std::int64_t maxSlots = std::int64_t(1) << 26;
/// How many of the most recent active faces are searched for the next one to complete.
constexpr std::ptrdiff_t queueWindow = 16;
/// The empty-slot count of a face that has left the active set.
constexpr std::int32_t removed = INT_MAX;

int nextSlot(int slot, int count) {
    return slot + 1 == count ? 0 : slot + 1;
}
int previousSlot(int slot, int count) {
    return slot == 0 ? count - 1 : slot - 1;
}

int bitCount(std::uint64_t bits) {
    int count = 0;
    for (; bits; bits &= bits - 1) ++count;  // masks have few bits set
    return count;
}

/// The decoder's state: the dual mesh as it is built, the active-face queue and a read position
/// in each stream. Dual vertices and faces are numbered in the order they are made. The slots of
/// each lie side by side in one flat array per kind, -1 while empty; every array is sized once
/// from the streams before decoding, so nothing is allocated a vertex or a face. A dual vertex
/// is the next valence of its stream, so where its slots start is known from the valences before
/// it; a dual face's bookkeeping is one fixed-size record, its empty-slot count apart for the
/// queue's search.
class DualMeshDecoder {
public:
    explicit DualMeshDecoder(const MeshTopologyStreams& streams) : s(streams) {}

    bool run(MeshCorners& out, ReadError& why) {
        if (!prepare() || !decode() || !finish(out))
            return why = ReadError(faultKind, fault, faultCount, faultLimit), false;
        return true;
    }

private:
    /// A dual face: where its slots start, how many there are, its first vertex record and how
    /// many it has, its attribute mask (for more than 64 slots, where its words start).
    struct Face {
        std::int32_t start, degree, record, records;
        std::uint64_t mask;
    };

    /// Keeps the first fault, with the numbers its reason names.
    bool fail(const char* reason, std::int64_t count = 0, std::uint64_t limit = 0,
              ReadErrorKind kind = ReadErrorKind::TopologyMalformed) {
        if (fault) return false;
        fault = reason;
        faultCount = count;
        faultLimit = limit;
        faultKind = kind;
        return false;
    }
    /// Counts `steps` of searching against the bound set in prepare().
    bool charge(int steps) {
        work += std::uint64_t(steps);
        return work <= workLimit || fail("the topology of a shape takes more than {limit} steps to decode", 0,
                                         workLimit, ReadErrorKind::BoundExceeded);
    }

    std::int32_t* vertexSlots(int v) { return vertexFaces.get() + vertexStart[std::size_t(v)]; }
    int valence(int v) const { return valences[v]; }

    /// An array of `count` values not yet set: each is written when its vertex or face is made.
    template <class T>
    static std::unique_ptr<T[]> unset(std::size_t count) {
        return std::unique_ptr<T[]>(new T[count]);
    }
    /// An array of `count` empty slots.
    static std::unique_ptr<std::int32_t[]> emptySlots(std::size_t count) {
        std::unique_ptr<std::int32_t[]> slots = unset<std::int32_t>(count);
        std::memset(slots.get(), 0xff, count * sizeof(std::int32_t));  // every byte of -1
        return slots;
    }

    /// Checks the stream lengths against each other and sizes the mesh before decoding.
    bool prepare() {
        const std::size_t polygons = s.vertexValences.size();
        if (s.vertexGroups.size() != polygons)
            return fail("a shape has {count} vertex groups for {limit} vertex valences",
                        std::int64_t(s.vertexGroups.size()), polygons);
        if (!s.vertexFlags.empty() && s.vertexFlags.size() != polygons)
            return fail("a shape has {count} vertex flags for {limit} vertex valences",
                        std::int64_t(s.vertexFlags.size()), polygons);
        vertexStart = unset<std::int32_t>(polygons + 1);
        std::int64_t valenceSum = 0, degrees = 0;
        std::size_t faceCount = 0;
        for (std::size_t v = 0; v < polygons; ++v) {
            const std::int32_t value = s.vertexValences[v];
            if (value < 2) return fail("a shape has a polygon of {count} corners, fewer than two", value);
            vertexStart[v] = std::int32_t(valenceSum);
            valenceSum += value;
            if (valenceSum > maxSlots)
                return fail("the polygons of a shape have more than {limit} corners", valenceSum, maxSlots,
                            ReadErrorKind::BoundExceeded);
        }
        vertexStart[polygons] = std::int32_t(valenceSum);
        for (const std::vector<std::int32_t>& stream : s.faceDegrees)
            for (std::int32_t value : stream) {
                if (value < 0) return fail("a shape has a face degree of {count}", value);
                if (value > 0) ++faceCount;
                degrees += value;
                if (degrees > maxSlots)
                    return fail("the vertices of a shape have more than {limit} corners", degrees, maxSlots,
                                ReadErrorKind::BoundExceeded);
            }
        workLimit = 64 * std::uint64_t(valenceSum + degrees) + (std::uint64_t(1) << 26);
        valences = s.vertexValences.data();
        polygonCount = std::int32_t(polygons);
        vertexFaces = emptySlots(std::size_t(valenceSum));
        vertexFaceSlots = emptySlots(std::size_t(valenceSum));
        faceVertices = emptySlots(std::size_t(degrees));
        faces = unset<Face>(faceCount);
        faceEmpty = unset<std::int32_t>(faceCount);
        queue = unset<std::int32_t>(faceCount);  // each face joins it once
        return true;
    }

    bool decode() {
        for (;;) {
            const int seed = newVertex();
            if (seed < 0) break;  // every component is decoded
            for (int slot = 0; slot < valence(seed); ++slot)
                if (!activateFace(seed, slot)) return false;
            for (int face; (face = nextActiveFace()) >= 0;) {
                if (!completeFace(face)) return false;
                removeFace(face);
            }
        }
        for (int c = 0; c < 8; ++c)
            if (degreeAt[c] != s.faceDegrees[c].size() || maskAt[c] != s.attributeMasks[c].size())
                return fail("a shape's face degrees or attribute masks are left over");
        if (splitAt != s.splitFaces.size() || positionAt != s.splitPositions.size() ||
            wordAt != s.highDegreeMasks.size())
            return fail("a shape's split faces or high-degree masks are left over");
        return true;
    }

    /// The next polygon from the valence stream, its slots empty; -1 when the stream has ended.
    int newVertex() { return verticesMade == polygonCount ? -1 : verticesMade++; }

    /// The degree context of a face about to be read at polygon `v`: from the polygon's corner
    /// count and, for three or four, the degrees of the faces it already has.
    int degreeContext(int v) {
        const int corners = valence(v);
        if (corners != 3 && corners != 4) return corners == 5 ? 6 : 7;
        int known = 0, total = 0;
        const std::int32_t* vs = vertexSlots(v);
        for (int slot = 0; slot < corners; ++slot) {
            const int f = vs[slot];
            if (f < 0) continue;
            ++known;
            total += faces[std::size_t(f)].degree;  // at most 4 times maxSlots
        }
        if (corners == 3) return total < known * 6 ? 0 : total == known * 6 ? 1 : 2;
        return total < known * 4 ? 3 : total == known * 4 ? 4 : 5;
    }

    /// The next face from the degree stream of `v`'s context, with its attribute mask and
    /// records; -1 for a degree of 0 (a split), -2 on a fault.
    int newFace(int v) {
        const int context = degreeContext(v);
        const std::vector<std::int32_t>& degrees = s.faceDegrees[context];
        if (degreeAt[context] == degrees.size()) return fail("a shape's face degrees run out"), -2;
        const int d = degrees[degreeAt[context]++];
        if (d == 0) return -1;
        std::uint64_t mask = 0;
        int records = 0;
        if (d <= 64) {
            const int maskContext = std::min(7, d - 2 < 0 ? 0 : d - 2);
            const std::vector<std::uint64_t>& masks = s.attributeMasks[maskContext];
            if (maskAt[maskContext] == masks.size()) return fail("a shape's attribute masks run out"), -2;
            mask = masks[maskAt[maskContext]++];
            records = bitCount(mask);
        } else {
            const std::size_t words = (std::size_t(d) + 31) / 32;
            if (words > s.highDegreeMasks.size() - wordAt) return fail("a shape's high-degree masks run out"), -2;
            mask = wordAt;  // where its words start
            for (int slot = 0; slot < d; ++slot)
                records += (s.highDegreeMasks[wordAt + std::size_t(slot) / 32] >> (slot % 32)) & 1;
            wordAt += words;
        }
        if (records > d) return fail("an attribute mask of a shape has more bits than its face slots"), -2;
        const int f = facesMade++;
        faces[std::size_t(f)] = Face{faceSlotsMade, d, recordCount, records, mask};
        faceEmpty[std::size_t(f)] = d;
        faceSlotsMade += d;
        recordCount += records;
        return f;
    }

    /// Puts `v` into slot `slot` of face `f`, one empty slot fewer unless it held `v` already.
    void setVertex(int f, std::int32_t* slots, int slot, int v) {
        if (slots[slot] != v) {
            std::int32_t& empty = faceEmpty[std::size_t(f)];
            if (empty != removed) --empty;
        }
        slots[slot] = v;
    }

    int findSlot(const std::int32_t* slots, int count, int wanted) {
        if (!charge(count)) return -1;
        for (int slot = 0; slot < count; ++slot)
            if (slots[slot] == wanted) return slot;
        return -1;
    }

    /// Fills slot `vSlot` of polygon `v` with the next face read, or joins `v` to a face of the
    /// queue when the degree read is 0. Always inlined: the compiler would leave it a call from
    /// its two places, the only step of the decoder not inlined.
    __attribute__((always_inline)) bool activateFace(int v, int vSlot) {
        const int f = newFace(v);
        if (f >= 0) {
            vertexSlots(v)[vSlot] = f;
            vertexFaceSlots[std::size_t(vertexStart[std::size_t(v)] + vSlot)] = 0;
            setVertex(f, faceVertices.get() + faces[std::size_t(f)].start, 0, v);
            queue[queueSize++] = f;
            return true;
        }
        if (f < -1) return false;
        if (splitAt == s.splitFaces.size()) return fail("a shape's split faces run out");
        const std::int32_t offset = s.splitFaces[splitAt++];
        if (offset <= 0 || std::size_t(offset) > queueSize)
            return fail("a split offset of a shape lies outside the active-face queue");
        const int split = queue[queueSize - std::size_t(offset)];
        if (positionAt == s.splitPositions.size()) return fail("a shape's split positions run out");
        const std::int32_t position = s.splitPositions[positionAt++];
        if (position < 0 || position >= faces[std::size_t(split)].degree)
            return fail("a split position of a shape lies outside its face");
        vertexSlots(v)[vSlot] = split;
        return addVertexToFace(v, vSlot, split, position);
    }

    /// Puts polygon `v` into slot `fSlot` of face `f`, and takes over into the neighbouring
    /// slots of `v` the faces across the edges it now shares with the polygons beside it on `f`.
    bool addVertexToFace(int v, int vSlot, int f, int fSlot) {
        const Face& face = faces[std::size_t(f)];
        std::int32_t* fs = faceVertices.get() + face.start;
        const int corners = valence(v);
        std::int32_t* vs = vertexSlots(v);
        setVertex(f, fs, fSlot, v);
        vertexFaceSlots[std::size_t(vertexStart[std::size_t(v)] + vSlot)] = fSlot;
        const int before = fs[previousSlot(fSlot, face.degree)];
        if (before >= 0) {
            const int slot = nextSlot(vSlot, corners);
            if (vs[slot] < 0) {
                const std::int32_t* os = vertexSlots(before);
                const int count = valence(before);
                const int at = findSlot(os, count, f);
                if (at < 0) return fail("the faces of a shape's polygons do not fit together");
                vs[slot] = os[previousSlot(at, count)];
            }
        }
        const int after = fs[nextSlot(fSlot, face.degree)];
        if (after >= 0) {
            const int slot = previousSlot(vSlot, corners);
            if (vs[slot] < 0) {
                const std::int32_t* os = vertexSlots(after);
                const int count = valence(after);
                const int at = findSlot(os, count, f);
                if (at < 0) return fail("the faces of a shape's polygons do not fit together");
                vs[slot] = os[nextSlot(at, count)];
            }
        }
        return true;
    }

    /// Fills every empty slot of face `f` with a new polygon and completes that polygon.
    bool completeFace(int f) {
        const Face& face = faces[std::size_t(f)];
        const std::int32_t* fs = faceVertices.get() + face.start;
        const int degree = face.degree;
        for (int slot = 0;; ++slot) {  // a filled slot is never emptied again
            while (slot < degree && fs[slot] >= 0) ++slot;
            if (slot == degree) return true;
            const int v = newVertex();
            if (v < 0) return fail("a shape's vertex valences run out");
            std::int32_t* vs = vertexSlots(v);
            vs[0] = f;
            if (!addVertexToFace(v, 0, f, slot)) return false;
            if (fs[slot] != v || vs[0] != f) return fail("the faces of a shape's polygons do not fit together");
            if (!completeVertex(v, slot)) return false;
        }
    }

    /// Links into the slots of polygon `v`, from slot `i` on in the direction `step` (1 or -1),
    /// the faces that the mesh already reaches around it, until a slot is empty or the polygon
    /// is closed at `last`; `previous` is the face of the slot before, `v` in its slot `at`.
    /// The slot where it stopped, or -1 on a fault.
    template <int step>
    int linkAround(int v, int i, int last, int previous, int at) {
        const std::int32_t* vs = vertexSlots(v);
        for (int next; (next = vs[i]) >= 0;) {
            const Face& before = faces[std::size_t(previous)];
            at = step > 0 ? previousSlot(at, before.degree) : nextSlot(at, before.degree);
            const int across = faceVertices[std::size_t(before.start + at)];
            if (across < 0) break;
            const Face& face = faces[std::size_t(next)];
            at = findSlot(faceVertices.get() + face.start, face.degree, across);
            if (at < 0) return fail("the faces of a shape's polygons do not fit together"), -1;
            at = step > 0 ? previousSlot(at, face.degree) : nextSlot(at, face.degree);
            if (!addVertexToFace(v, i, next, at)) return -1;
            previous = next;
            if (i == last) return i + step;
            i += step;
        }
        return i;
    }

    /// Fills the slots of the new polygon `v`, which sits in slot `fSlot` of its first face:
    /// faces that the mesh already reaches around `v` are linked in turning one way and then the
    /// other, and the remaining slots are read as new faces.
    bool completeVertex(int v, int fSlot) {
        const int corners = valence(v);
        const int f = vertexSlots(v)[0];
        const int first = linkAround<1>(v, 1, corners - 1, f, fSlot);
        if (first < 0) return false;
        if (first >= corners) return true;
        const int last = linkAround<-1>(v, corners - 1, first, f, fSlot);
        if (last < 0) return false;
        if (last < first) return true;
        for (int slot = first; slot <= last; ++slot)
            if (!activateFace(v, slot)) return false;
        return true;
    }

    /// Marks the completed face `f`, the last one the queue's search gave, removed. The entries
    /// after it are faces that are not removed (the rest of that search's reach and the faces
    /// made since), so the next search meets `f` exactly when fewer than 16 entries follow it;
    /// it then leaves the queue at once, as that search would take it out.
    void removeFace(int f) {
        faceEmpty[std::size_t(f)] = removed;
        std::int32_t* q = queue.get();
        const std::size_t at = chosenAt;  // faces made since came after it
        if (queueSize - at - 1 < std::size_t(queueWindow)) {
            std::copy(q + at + 1, q + queueSize, q + at);
            --queueSize;
        }
    }

    /// The face to complete next: of the last 16 faces of the queue that are not yet removed, the
    /// one with the fewest empty slots, the latest of equals. Removed faces met on the way leave
    /// the queue, so that the window reaches further back; a removed face further back stays in
    /// it and counts for the split offsets. -1 when the queue is empty.
    int nextActiveFace() {
#if defined(__SSE2__)
        if (queueSize >= std::size_t(queueWindow)) {
            const int found = searchLastSixteen();
            if (found >= 0) return found;
        }
#endif
        const std::int32_t* empty = faceEmpty.get();
        std::int32_t* q = queue.get();
        std::ptrdiff_t end = std::ptrdiff_t(queueSize);
        while (end > 0 && empty[q[end - 1]] == removed) --end;
        std::ptrdiff_t stop = std::max<std::ptrdiff_t>(0, end - queueWindow);
        int best = -1;
        std::int32_t fewest = removed;  // no face that is not removed counts as many
        for (std::ptrdiff_t i = end - 1; i >= stop; --i) {
            const int f = q[i];
            const std::int32_t e = empty[f];
            if (e < fewest) {
                fewest = e;
                best = f;
                chosenAt = std::size_t(i);
            } else if (e == removed) {
                std::copy(q + i + 1, q + end, q + i);
                --end;
                --chosenAt;  // the face chosen lies after it
                stop = std::max<std::ptrdiff_t>(0, end - queueWindow);
            }
        }
        queueSize = std::size_t(end);
        return best;
    }

#if defined(__SSE2__)
    /// The search over the last 16 entries when none of them is removed: their counts gathered
    /// side by side and compared four at a time, the fewest, then the last entry holding it.
    /// -1 when one of them is removed.
    int searchLastSixteen() {
        const std::int32_t* q = queue.get() + queueSize - std::size_t(queueWindow);
        alignas(16) std::int32_t e[queueWindow];
        for (int i = 0; i < queueWindow; ++i) e[i] = faceEmpty[std::size_t(q[i])];
        const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(e));
        const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(e + 4));
        const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(e + 8));
        const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(e + 12));
        const __m128i gone = _mm_set1_epi32(removed);
        const __m128i anyRemoved = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(a, gone), _mm_cmpeq_epi32(b, gone)),
                                                _mm_or_si128(_mm_cmpeq_epi32(c, gone), _mm_cmpeq_epi32(d, gone)));
        if (_mm_movemask_epi8(anyRemoved) != 0) return -1;
        const auto lesser = [](__m128i x, __m128i y) {
            const __m128i greater = _mm_cmpgt_epi32(x, y);
            return _mm_or_si128(_mm_and_si128(greater, y), _mm_andnot_si128(greater, x));
        };
        __m128i least = lesser(lesser(a, b), lesser(c, d));
        least = lesser(least, _mm_shuffle_epi32(least, 0x4e));
        least = lesser(least, _mm_shuffle_epi32(least, 0xb1));
        const auto equal = [least](__m128i x) {
            return unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x, least))));
        };
        const unsigned holding = equal(a) | equal(b) << 4 | equal(c) << 8 | equal(d) << 12;
        const int last = 31 - __builtin_clz(holding);  // the least is held somewhere
        chosenAt = queueSize - std::size_t(queueWindow) + std::size_t(last);
        return q[last];
    }
#endif

    /// The vertex record of polygon `v` at face `f`: the mask bits of `f` up to its first slot
    /// holding `v` count the records; before the first bit it is the face's last record; -1
    /// when the face has none, -2 when `v` is not on `f`. `atSlot` is a slot of `f` that held `v`
    /// once, or -1: with one record, any slot holding `v` gives it.
    std::int32_t recordOf(int v, int f, int atSlot) {
        const Face& face = faces[std::size_t(f)];
        if (face.records == 0) return -1;
        const std::int32_t* fs = faceVertices.get() + face.start;
        if (face.records == 1 && atSlot >= 0 && fs[atSlot] == v) return charge(face.degree) ? face.record : -2;
        const int slot = findSlot(fs, face.degree, v);
        if (slot < 0) return -2;
        int bits = 0;
        if (face.degree <= 64) {
            bits = bitCount(slot == 63 ? face.mask : face.mask & ((std::uint64_t(2) << slot) - 1));
        } else {
            const std::uint32_t* words = &s.highDegreeMasks[std::size_t(face.mask)];
            for (int at = 0; at <= slot; ++at) bits += int(words[at / 32] >> (at % 32) & 1);
        }
        // No more bits up to a slot than the face has records.
        return face.record + (bits == 0 ? face.records - 1 : bits - 1);
    }

    /// The polygons that are not holes as triangles.
    bool finish(MeshCorners& out) {
        out = MeshCorners();
        const std::int32_t* groups = s.vertexGroups.data();
        std::size_t corners = 0;
        for (int v = 0; v < polygonCount; ++v)
            if (groups[v] >= 0) corners += std::size_t(valences[v] - 2) * 3;
        out.vertices.resize(corners);
        out.records.resize(corners);
        std::int32_t* vertexOut = out.vertices.data();
        std::int32_t* recordOut = out.records.data();
        std::vector<std::int32_t> records;
        for (int v = 0; v < polygonCount; ++v) {
            if (groups[v] < 0) continue;
            const int count = valences[v];
            const std::int32_t* slots = vertexSlots(v);
            const std::int32_t* at = vertexFaceSlots.get() + vertexStart[std::size_t(v)];
            if (count == 3) {  // most polygons: their one triangle straight into the output
                for (int corner = 0; corner < 3; ++corner) {
                    if (slots[corner] < 0) return fail("a polygon of a shape is left open");
                    recordOut[corner] = recordOf(v, slots[corner], at[corner]);
                    if (recordOut[corner] < -1)
                        return fault ? false : fail("the faces of a shape's polygons do not fit together");
                    vertexOut[corner] = slots[corner];
                }
                vertexOut += 3;
                recordOut += 3;
                continue;
            }
            if (std::size_t(count) > records.size()) records.resize(std::size_t(count));
            for (int corner = 0; corner < count; ++corner) {
                if (slots[corner] < 0) return fail("a polygon of a shape is left open");
                records[std::size_t(corner)] = recordOf(v, slots[corner], at[corner]);
                if (records[std::size_t(corner)] < -1)
                    return fault ? false : fail("the faces of a shape's polygons do not fit together");
            }
            for (int k = 1; k + 1 < count; ++k)
                for (int corner : {0, k, k + 1}) {
                    *vertexOut++ = slots[corner];
                    *recordOut++ = records[std::size_t(corner)];
                }
        }
        out.vertexCount = std::size_t(facesMade);
        out.recordCount = std::size_t(recordCount);
        return true;
    }

    const MeshTopologyStreams& s;
    const char* fault = nullptr;
    std::int64_t faultCount = 0;
    std::uint64_t faultLimit = 0;
    ReadErrorKind faultKind = ReadErrorKind::TopologyMalformed;
    std::uint64_t work = 0, workLimit = 0;

    const std::int32_t* valences = nullptr;
    std::int32_t polygonCount = 0, verticesMade = 0;
    std::unique_ptr<std::int32_t[]> vertexStart;  ///< where each polygon's slots start, and the end
    std::unique_ptr<Face[]> faces;
    std::unique_ptr<std::int32_t[]> faceEmpty;
    std::int32_t facesMade = 0, faceSlotsMade = 0;
    std::unique_ptr<std::int32_t[]> vertexFaces, faceVertices;  ///< the slots of each side, -1 while empty
    /// For each polygon slot, the slot of its face where the polygon was last put, -1 for none.
    std::unique_ptr<std::int32_t[]> vertexFaceSlots;
    std::unique_ptr<std::int32_t[]> queue;
    std::size_t queueSize = 0;
    std::size_t chosenAt = 0;  ///< where in the queue the face the last search chose lies
    std::int32_t recordCount = 0;

    std::size_t degreeAt[8] = {}, maskAt[8] = {};
    std::size_t splitAt = 0, positionAt = 0, wordAt = 0;
};

}  // namespace

bool decodeDualMesh(const MeshTopologyStreams& streams, MeshCorners& out, ReadError& why) {
    out = MeshCorners();
    DualMeshDecoder decoder(streams);
    if (decoder.run(out, why)) return true;
    out = MeshCorners();
    return false;
}

}  // namespace jt
