#include "platform/jt/JtDualMesh.h"

#include <algorithm>
#include <climits>

namespace jt {
namespace {

/// The most slots (vertex-face incidences) either side of the dual mesh may have.
constexpr std::int64_t maxSlots = std::int64_t(1) << 26;
/// How many of the most recent active faces are searched for the next one to complete.
constexpr std::ptrdiff_t queueWindow = 16;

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
/// in each stream. Dual vertices and faces are numbered in the order they are made; the slots
/// of each lie side by side in one array per kind, -1 while empty.
class DualMeshDecoder {
public:
    explicit DualMeshDecoder(const MeshTopologyStreams& streams) : s(streams) {}

    bool run(MeshCorners& out, std::string& why) {
        if (!prepare() || !decode() || !finish(out)) return why = fault, false;
        return true;
    }

private:
    /// A dual vertex: where its slots start, how many there are, its group.
    struct Vertex {
        std::int32_t start, valence, group;
    };
    /// A dual face: its slots, its first vertex record and how many it has, its attribute mask
    /// (for more than 64 slots, where its words start). How many of its slots are empty, or
    /// that it has left the active set, is kept apart, for the queue's search.
    struct Face {
        std::int32_t start, degree, record, records;
        std::uint64_t mask;
    };

    int valence(int v) const { return vertices[std::size_t(v)].valence; }
    int degree(int f) const { return faces[std::size_t(f)].degree; }

    bool fail(const char* reason) {
        if (!fault) fault = reason;
        return false;
    }
    /// Counts `steps` of searching against the bound set in prepare().
    bool charge(int steps) {
        work += std::uint64_t(steps);
        return work <= workLimit || fail("the topology of a shape takes too long to decode");
    }

    /// Checks the stream lengths against each other and sizes the mesh before decoding.
    bool prepare() {
        const std::size_t polygons = s.vertexValences.size();
        if (s.vertexGroups.size() != polygons)
            return fail("the vertex groups of a shape are not one per vertex valence");
        if (!s.vertexFlags.empty() && s.vertexFlags.size() != polygons)
            return fail("the vertex flags of a shape are not one per vertex valence");
        std::int64_t valences = 0, degrees = 0;
        std::size_t faceCount = 0;
        for (std::int32_t value : s.vertexValences) {
            if (value < 2) return fail("a shape has a polygon of fewer than two corners");
            valences += value;
            if (valences > maxSlots) return fail("the polygons of a shape have too many corners");
        }
        for (const std::vector<std::int32_t>& stream : s.faceDegrees)
            for (std::int32_t value : stream) {
                if (value < 0) return fail("a shape has a negative face degree");
                if (value > 0) ++faceCount;
                degrees += value;
                if (degrees > maxSlots) return fail("the vertices of a shape have too many corners");
            }
        workLimit = 64 * std::uint64_t(valences + degrees) + (std::uint64_t(1) << 26);
        // Every slot either side, empty; each new vertex or face takes the next ones. The records
        // are reserved in full, so that a reference to one stays valid while more are made.
        vertexFaces.assign(std::size_t(valences), -1);
        faceVertices.assign(std::size_t(degrees), -1);
        vertices.reserve(polygons);
        faces.reserve(faceCount);
        faceEmpty.reserve(faceCount);
        queue.reserve(faceCount);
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
                faceEmpty[std::size_t(face)] = removed;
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
    int newVertex() {
        if (valenceAt == s.vertexValences.size()) return -1;
        const int v = int(vertices.size());
        const std::int32_t start = v ? vertices.back().start + vertices.back().valence : 0;
        vertices.push_back(Vertex{start, s.vertexValences[valenceAt], s.vertexGroups[valenceAt]});
        ++valenceAt;
        return v;
    }

    /// The degree context of a face about to be read at polygon `v`: from the polygon's corner
    /// count and, for three or four, the degrees of the faces it already has.
    int degreeContext(int v) {
        const int corners = valence(v);
        if (corners != 3 && corners != 4) return corners == 5 ? 6 : 7;
        int known = 0, total = 0;
        const std::int32_t* vs = slotsOf(vertices[std::size_t(v)]);
        for (int slot = 0; slot < corners; ++slot) {
            const int f = vs[slot];
            if (f < 0) continue;
            ++known;
            total += degree(f);  // at most 4 times maxSlots
        }
        if (corners == 3) return total < known * 6 ? 0 : total == known * 6 ? 1 : 2;
        return total < known * 4 ? 3 : total == known * 4 ? 4 : 5;
    }

    /// The next face from the degree stream of `v`'s context, with its attribute mask and
    /// records; -1 for a degree of 0 (a split), -2 on a fault.
    int newFace(int v) {
        const int context = degreeContext(v);
        if (degreeAt[context] == s.faceDegrees[context].size()) return fail("a shape's face degrees run out"), -2;
        const int d = s.faceDegrees[context][degreeAt[context]++];
        if (d == 0) return -1;
        std::uint64_t mask = 0;
        int records = 0;
        if (d <= 64) {
            const int maskContext = std::min(7, std::max(0, d - 2));
            if (maskAt[maskContext] == s.attributeMasks[maskContext].size())
                return fail("a shape's attribute masks run out"), -2;
            mask = s.attributeMasks[maskContext][maskAt[maskContext]++];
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
        const int f = int(faces.size());
        const std::int32_t start = f ? faces.back().start + faces.back().degree : 0;
        faces.push_back(Face{start, d, recordCount, records, mask});
        faceEmpty.push_back(d);
        recordCount += records;
        return f;
    }

    std::int32_t* slotsOf(const Vertex& v) { return vertexFaces.data() + v.start; }
    std::int32_t* slotsOf(const Face& f) { return faceVertices.data() + f.start; }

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
    /// queue when the degree read is 0.
    bool activateFace(int v, int vSlot) {
        const int f = newFace(v);
        if (f >= 0) {
            slotsOf(vertices[std::size_t(v)])[vSlot] = f;
            setVertex(f, slotsOf(faces[std::size_t(f)]), 0, v);
            queue.push_back(f);
            return true;
        }
        if (f < -1) return false;
        if (splitAt == s.splitFaces.size()) return fail("a shape's split faces run out");
        const std::int32_t offset = s.splitFaces[splitAt++];
        if (offset <= 0 || std::size_t(offset) > queue.size())
            return fail("a split offset of a shape lies outside the active-face queue");
        const int split = queue[queue.size() - std::size_t(offset)];
        if (positionAt == s.splitPositions.size()) return fail("a shape's split positions run out");
        const std::int32_t position = s.splitPositions[positionAt++];
        if (position < 0 || position >= degree(split)) return fail("a split position of a shape lies outside its face");
        slotsOf(vertices[std::size_t(v)])[vSlot] = split;
        return addVertexToFace(v, vSlot, split, position);
    }

    /// Puts polygon `v` into slot `fSlot` of face `f`, and takes over into the neighbouring
    /// slots of `v` the faces across the edges it now shares with the polygons beside it on `f`.
    bool addVertexToFace(int v, int vSlot, int f, int fSlot) {
        const Face& face = faces[std::size_t(f)];
        std::int32_t* fs = slotsOf(face);
        const Vertex& polygon = vertices[std::size_t(v)];
        std::int32_t* vs = slotsOf(polygon);
        setVertex(f, fs, fSlot, v);
        const int before = fs[previousSlot(fSlot, face.degree)];
        if (before >= 0) {
            const int slot = nextSlot(vSlot, polygon.valence);
            if (vs[slot] < 0) {
                const Vertex& other = vertices[std::size_t(before)];
                const std::int32_t* os = slotsOf(other);
                const int at = findSlot(os, other.valence, f);
                if (at < 0) return fail("the faces of a shape's polygons do not fit together");
                vs[slot] = os[previousSlot(at, other.valence)];
            }
        }
        const int after = fs[nextSlot(fSlot, face.degree)];
        if (after >= 0) {
            const int slot = previousSlot(vSlot, polygon.valence);
            if (vs[slot] < 0) {
                const Vertex& other = vertices[std::size_t(after)];
                const std::int32_t* os = slotsOf(other);
                const int at = findSlot(os, other.valence, f);
                if (at < 0) return fail("the faces of a shape's polygons do not fit together");
                vs[slot] = os[nextSlot(at, other.valence)];
            }
        }
        return true;
    }

    /// Fills every empty slot of face `f` with a new polygon and completes that polygon.
    bool completeFace(int f) {
        const Face& face = faces[std::size_t(f)];
        const std::int32_t* fs = slotsOf(face);
        for (int slot = 0;; ++slot) {  // a filled slot is never emptied again
            while (slot < face.degree && fs[slot] >= 0) ++slot;
            if (slot == face.degree) return true;
            const int v = newVertex();
            if (v < 0) return fail("a shape's vertex valences run out");
            std::int32_t* vs = slotsOf(vertices[std::size_t(v)]);
            vs[0] = f;
            if (!addVertexToFace(v, 0, f, slot)) return false;
            if (fs[slot] != v || vs[0] != f) return fail("the faces of a shape's polygons do not fit together");
            if (!completeVertex(v, slot)) return false;
        }
    }

    /// Fills the slots of the new polygon `v`, which sits in slot `fSlot` of its first face:
    /// faces that the mesh already reaches around `v` are linked in turning one way and then the
    /// other, and the remaining slots are read as new faces.
    bool completeVertex(int v, int fSlot) {
        const Vertex& polygon = vertices[std::size_t(v)];
        const std::int32_t* vs = slotsOf(polygon);
        const int corners = polygon.valence;
        int i = 1;
        int previous = vs[0], previousSlotOf = fSlot;
        for (int next; (next = vs[i]) >= 0;) {
            const Face& last = faces[std::size_t(previous)];
            previousSlotOf = previousSlot(previousSlotOf, last.degree);
            const int across = slotsOf(last)[previousSlotOf];
            if (across < 0) break;
            const Face& face = faces[std::size_t(next)];
            int at = findSlot(slotsOf(face), face.degree, across);
            if (at < 0) return fail("the faces of a shape's polygons do not fit together");
            at = previousSlot(at, face.degree);
            if (!addVertexToFace(v, i, next, at)) return false;
            previous = next;
            previousSlotOf = at;
            if (++i >= corners) return true;
        }
        const int first = i;
        i = corners - 1;
        previous = vs[0];
        previousSlotOf = fSlot;
        for (int next; (next = vs[i]) >= 0;) {
            const Face& last = faces[std::size_t(previous)];
            previousSlotOf = nextSlot(previousSlotOf, last.degree);
            const int across = slotsOf(last)[previousSlotOf];
            if (across < 0) break;
            const Face& face = faces[std::size_t(next)];
            int at = findSlot(slotsOf(face), face.degree, across);
            if (at < 0) return fail("the faces of a shape's polygons do not fit together");
            at = nextSlot(at, face.degree);
            if (!addVertexToFace(v, i, next, at)) return false;
            previous = next;
            previousSlotOf = at;
            if (--i < first) return true;
        }
        for (int slot = first; slot <= i; ++slot)
            if (!activateFace(v, slot)) return false;
        return true;
    }

    /// The face to complete next: of the last 16 faces of the queue that are not yet removed, the
    /// one with the fewest empty slots, the latest of equals. Removed faces met on the way leave
    /// the queue, so that the window reaches further back. -1 when the queue is empty.
    int nextActiveFace() {
        const std::int32_t* empty = faceEmpty.data();
        while (!queue.empty() && empty[queue.back()] == removed) queue.pop_back();
        std::int32_t* q = queue.data();
        std::ptrdiff_t end = std::ptrdiff_t(queue.size());
        std::ptrdiff_t stop = std::max<std::ptrdiff_t>(0, end - queueWindow);
        int best = -1;
        std::int32_t fewest = removed;  // no face that is not removed counts as many
        for (std::ptrdiff_t i = end - 1; i >= stop; --i) {
            const int f = q[i];
            const std::int32_t e = empty[f];
            if (e < fewest) {
                fewest = e;
                best = f;
            } else if (e == removed) {
                std::copy(q + i + 1, q + end, q + i);
                --end;
                stop = std::max<std::ptrdiff_t>(0, end - queueWindow);
            }
        }
        queue.resize(std::size_t(end));
        return best;
    }

    /// The vertex record of polygon `v` at face `f`: the mask bits of `f` up to its first slot
    /// holding `v` count the records; before the first bit it is the face's last record; -1
    /// when the face has none, -2 when `v` is not on `f`.
    std::int32_t recordOf(int v, int f) {
        const Face& face = faces[std::size_t(f)];
        if (face.records == 0) return -1;
        const int slot = findSlot(slotsOf(face), face.degree, v);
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
        std::size_t corners = 0;
        for (const Vertex& v : vertices)
            if (v.group >= 0) corners += std::size_t(v.valence - 2) * 3;
        out.vertices.resize(corners);
        out.records.resize(corners);
        std::int32_t* vertexOut = out.vertices.data();
        std::int32_t* recordOut = out.records.data();
        std::vector<std::int32_t> records;
        for (int v = 0; v < int(vertices.size()); ++v) {
            const Vertex& polygon = vertices[std::size_t(v)];
            if (polygon.group < 0) continue;
            const std::int32_t* slots = slotsOf(polygon);
            records.resize(std::size_t(polygon.valence));
            for (int corner = 0; corner < polygon.valence; ++corner) {
                if (slots[corner] < 0) return fail("a polygon of a shape is left open");
                records[std::size_t(corner)] = recordOf(v, slots[corner]);
                if (records[std::size_t(corner)] < -1)
                    return fault ? false : fail("the faces of a shape's polygons do not fit together");
            }
            for (int k = 1; k + 1 < polygon.valence; ++k)
                for (int corner : {0, k, k + 1}) {
                    *vertexOut++ = slots[corner];
                    *recordOut++ = records[std::size_t(corner)];
                }
        }
        out.vertexCount = faces.size();
        out.recordCount = std::size_t(recordCount);
        return true;
    }

    /// The empty-slot count of a face that has left the active set.
    static constexpr std::int32_t removed = INT_MAX;

    const MeshTopologyStreams& s;
    const char* fault = nullptr;
    std::uint64_t work = 0, workLimit = 0;

    std::vector<Vertex> vertices;
    std::vector<Face> faces;
    std::vector<std::int32_t> faceEmpty;
    std::vector<std::int32_t> vertexFaces, faceVertices;  ///< the slots of each side, -1 while empty
    std::vector<std::int32_t> queue;
    std::int32_t recordCount = 0;

    std::size_t degreeAt[8] = {}, maskAt[8] = {};
    std::size_t valenceAt = 0, splitAt = 0, positionAt = 0, wordAt = 0;
};

}  // namespace

bool decodeDualMesh(const MeshTopologyStreams& streams, MeshCorners& out, std::string& why) {
    out = MeshCorners();
    DualMeshDecoder decoder(streams);
    if (decoder.run(out, why)) return true;
    out = MeshCorners();
    return false;
}

}  // namespace jt
