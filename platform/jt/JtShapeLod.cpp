/*
 * Turns one shape LOD element into a Mesh of indexed triangles or of line segments. readShapeLod
 * reads the element header and picks the path: from 9.x on, readVertexShapeLodHead finds the mesh
 * data, which goes through the topology decoder and assembleTopoMesh for tri-strips, or to
 * joinPolylines for polylines; 8.x data is a list of strip starts and a vertex list, handed to
 * triangulateStrips or joinPolylines. The steps share one reader and must run in byte order, as
 * each starts where the last one stopped. Triangle meshes whose file normals are missing or not
 * finite get theirs from computeNormals.
 */
#include "platform/jt/JtShapeLod.h"

#include "platform/jt/JtDualMesh.h"
#include "platform/jt/JtFile.h"
#include "platform/jt/JtInt32Packet.h"
#include "platform/jt/JtQuantizedVertexData.h"
#include "platform/jt/JtTopoMesh.h"
#include "platform/jt/JtTopoVertexRecords.h"
#include "platform/jt/JtTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace jt {
namespace {

/// The most strip vertices one shape LOD may have (and so strip starts, plus one).
constexpr std::size_t maxShapeVertices = std::size_t(1) << 24;

/// Lossless Compressed Raw Vertex Data (8.1.3.2): interleaved F32 records, plain or deflated.
/// Records that are equal bit for bit become one vertex, so that a repeated strip corner is seen.
bool readLosslessVertices(ByteReader& in, const VertexBindings& bindings, Mesh& mesh,
                          std::vector<std::int32_t>& vertexIndex, bool& hasNormals, ReadError& why) {
    const std::int32_t uncompressed = in.i32();
    const std::int32_t compressed = in.i32();
    if (!in.ok()) return why = in.error(ReadErrorKind::Truncated, "raw vertex data is cut short"), false;
    if (uncompressed < 0)
        return why = ReadError(ReadErrorKind::ElementMalformed, "raw vertex data claims {count} bytes", uncompressed),
               false;
    std::vector<std::uint8_t> storage;
    ByteReader records;
    // The sign tells the storage: 500 means 500 deflated bytes, -240 means 240 plain bytes, and 0
    // means no records.
    if (compressed > 0) {
        if (std::size_t(compressed) > in.remaining())
            return why = ReadError(ReadErrorKind::CountPastBytes,
                                   "raw vertex data claims {count} bytes, {limit} remain", compressed, in.remaining()),
                   false;
        // The address is taken before the skip, which moves the reader past the deflated bytes.
        const std::uint8_t* start = in.begin() + in.position();
        in.skip(std::size_t(compressed));
        // The output is bounded by the size the file declares and by the reader's own limit,
        // whichever is smaller.
        if (!inflateZlib(start, std::size_t(compressed),
                         std::min<std::size_t>(std::size_t(uncompressed), maxInflatedBytes), storage, why))
            return false;
        // The records are read in place from storage, which is declared outside this block so that
        // it outlives them.
        records = ByteReader(storage.data(), storage.size(), in.isBigEndian());
    } else {
        // The negation is done in 64 bits because the smallest 32-bit value has no positive
        // counterpart; that value is read as a length of 0.
        const std::uint64_t length = compressed == INT32_MIN ? 0 : std::uint64_t(-std::int64_t(compressed));
        if (length > in.remaining())
            return why = ReadError(ReadErrorKind::CountPastBytes,
                                   "raw vertex data claims {count} bytes, {limit} remain", std::int64_t(length),
                                   in.remaining()),
                   false;
        records = in.sub(std::size_t(length));
    }
    // A record holds texture coordinates, colour, normal and position in that order, the first
    // three only when bound. With texture coordinates and normals it has 2 + 6 floats, 32 bytes,
    // so 100 bytes give 3 records and the last 4 bytes are not used.
    const std::size_t skipped = (bindings.textureCoord ? 2 : 0) + (bindings.color ? 3 : 0);
    hasNormals = bindings.normal == 1;
    const std::size_t kept = hasNormals ? 6 : 3;
    const std::size_t count = records.remaining() / ((skipped + kept) * 4);
    vertexIndex.resize(count);
    std::unordered_map<std::string, std::int32_t> unique;
    // The key is made of the bytes of normal and position alone: records that differ just in
    // texture or colour become one vertex, while 0.0 and -0.0 stay apart.
    std::string key(kept * 4, '\0');
    for (std::size_t v = 0; v < count; ++v) {
        records.skip(skipped * 4);
        float values[6];
        for (std::size_t i = 0; i < kept; ++i) values[i] = records.f32();
        std::memcpy(&key[0], values, kept * 4);
        // The size is taken before the insertion, so a new record gets the next free index, and a
        // repeated one yields the index given to its first appearance.
        const auto found = unique.emplace(key, std::int32_t(unique.size()));
        vertexIndex[v] = found.first->second;
        if (!found.second) continue;
        // The normal, when there is one, comes before the position.
        const float* position = values + (hasNormals ? 3 : 0);
        mesh.positions.insert(mesh.positions.end(), position, position + 3);
        if (hasNormals) mesh.normals.insert(mesh.normals.end(), values, values + 3);
    }
    return records.ok() || (why = records.error(ReadErrorKind::Truncated, "raw vertex data is cut short"), false);
}

bool finite(const std::vector<float>& values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

ReadError notANumber() {
    return ReadError(ReadErrorKind::ElementMalformed, "a shape has a coordinate that is not a number");
}

/// Indexed triangles from decoded corners and vertex records: a mesh vertex for each vertex
/// record used (or, without normals from the file, each topological vertex used); triangles
/// with a repeated corner are dropped.
bool assembleTopoMesh(const MeshCorners& corners, const TopoVertexRecords& records, Mesh& mesh, ReadError& why) {
    if (corners.vertexCount != records.vertexCount)
        return why = ReadError(ReadErrorKind::TopologyMalformed,
                               "the topology of a shape has {count} vertices, its records {limit}",
                               std::int64_t(corners.vertexCount), records.vertexCount),
               false;
    bool fileNormals = !records.normals.empty();
    // Records are used below as indices into the normals and the index table, so the corners may
    // not name more of them than were read.
    if (fileNormals && corners.recordCount > records.recordCount)
        return why = ReadError(ReadErrorKind::TopologyMalformed,
                               "the attribute masks of a shape name {count} vertex records, it has {limit}",
                               std::int64_t(corners.recordCount), records.recordCount),
               false;
    // One corner without a record gives up the file normals for the whole shape, since a negative
    // record cannot serve as a key.
    for (std::int32_t record : corners.records) fileNormals = fileNormals && record >= 0;
    // Keyed by record, a topological vertex that has two normals becomes two mesh vertices, which
    // keeps a sharp edge; keyed by vertex, it becomes one.
    const std::vector<std::int32_t>& keys = fileNormals ? corners.records : corners.vertices;
    // Maps a key to its mesh vertex; -1 marks one that no kept triangle has used yet.
    std::vector<std::int32_t> index(fileNormals ? records.recordCount : records.vertexCount, -1);
    mesh.indices.reserve(corners.vertices.size());
    mesh.positions.reserve(std::min(index.size(), corners.vertices.size()) * 3);
    if (fileNormals) mesh.normals.reserve(mesh.positions.capacity());
    for (std::size_t t = 0; t < corners.vertices.size(); t += 3) {
        const std::int32_t* v = &corners.vertices[t];
        // The test is on topological vertices, not records, so two corners at one vertex with
        // different normals still make the triangle degenerate.
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) continue;
        for (std::size_t k = t; k < t + 3; ++k) {
            std::int32_t& at = index[std::size_t(keys[k])];
            if (at < 0) {
                // The new index is the number of vertices so far, so it must be taken before the
                // position is added: with 6 floats stored the next vertex is 2.
                at = std::int32_t(mesh.positions.size() / 3);
                // Positions belong to the topological vertex even when the key is a record; the
                // normal below is looked up by record.
                const float* p = &records.positions[std::size_t(corners.vertices[k]) * 3];
                for (int c = 0; c < 3; ++c) mesh.positions.push_back(p[c]);
                if (fileNormals) {
                    const float* n = &records.normals[std::size_t(corners.records[k]) * 3];
                    for (int c = 0; c < 3; ++c) mesh.normals.push_back(n[c]);
                }
            }
            mesh.indices.push_back(std::uint32_t(at));
        }
    }
    if (!finite(mesh.positions)) return why = notANumber(), false;
    // A single normal that is not finite replaces the normals of the whole mesh with computed
    // ones.
    if (!fileNormals || !finite(mesh.normals)) computeNormals(mesh);
    return true;
}

/// The Tri-Strip Set Shape LOD element of JT 9.x and 10.x after its header: Base Shape LOD and
/// Vertex Shape LOD Data, then, in 10.x inside an element of its own, the TopoMesh
/// Topologically Compressed LOD Data: the mesh topology and the vertex records. What follows
/// them (the 9.5 block of version and bindings, the element's version) is left to the
/// element's length.
/// The head of a 9.x or 10.x vertex shape LOD element: the version fields, the bindings and, in
/// 10.x, the element header nested around the mesh data. `data` is left at the TopoMesh data's
/// version of the kind that follows.
bool readVertexShapeLodHead(ByteReader& element, ByteReader& data, ReadError& why, bool ten) {
    auto versionField = [ten](ByteReader& in) { ten ? void(in.u8()) : void(in.i16()); };
    versionField(element);  // Base Shape LOD Data
    versionField(element);  // Vertex Shape LOD Data
    element.u64();          // vertex bindings, repeated with the vertex records
    // In 9.x the mesh data follows directly, so the copy goes on from here; in 10.x it is replaced
    // by a reader over the nested element.
    data = element;
    if (ten) {
        const std::int32_t length = element.i32();
        if (!element.ok()) return why = element.error(ReadErrorKind::Truncated, "a shape element is cut short"), false;
        // The nested length counts from its type id, and 21 bytes are what the skip below passes
        // over.
        if (length < 21 || std::size_t(length) > element.remaining())
            return why = ReadError(lengthKind(length, 21),
                                   "the mesh element of a shape claims {count} bytes, {limit} remain", length,
                                   element.remaining()),
                   false;
        data = element.sub(std::size_t(length));
        data.skip(16 + 1 + 4);  // its type, base type and object id
    }
    versionField(data);  // TopoMesh LOD Data
    data.i32();          // the vertex records' object id
    versionField(data);  // TopoMesh (Topologically) Compressed LOD Data
    return data.ok() || (why = data.error(ReadErrorKind::Truncated, "a shape element is cut short"), false);
}

/// A count of list indices: not negative, and no more than one packet holds.
bool readListCount(ByteReader& in, std::size_t& count) {
    const std::int32_t value = in.i32();
    // The bound is tested here so that the callers can add one to the count and pass it on as a
    // list size.
    if (!in.ok() || value < 0 || std::uint64_t(value) > kMaxPacketValues) return false;
    count = std::size_t(value);
    return true;
}

/// A Polyline Set Shape LOD element of 9.x or 10.x (TopoMesh Compressed Rep Data): face group,
/// primitive and vertex lists, then the vertex records. Each primitive is a polyline through the
/// coordinates its vertex list entries name; 9.x stores the lists as they are, 10.x through Lag1.
bool readTopoPolylineLod(ByteReader& element, Mesh& mesh, ReadError& why, const FileVersion& version,
                         std::size_t maxVertices) {
    // The generation chooses the packet format for all the lists of the element, and must match
    // the file's major version.
    const bool ten = version.major >= 10;
    const PacketGeneration generation = ten ? PacketGeneration::third : PacketGeneration::second;
    ByteReader data;
    if (!readVertexShapeLodHead(element, data, why, ten)) return false;
    std::size_t groupCount = 0, primitiveCount = 0, vertexCount = 0;
    if (!readListCount(data, groupCount) || !readListCount(data, primitiveCount) || !readListCount(data, vertexCount))
        return why = data.error(ReadErrorKind::ElementMalformed, "the list counts of a polyline shape cannot be read"),
               false;
    const Predictor predictor = ten ? Predictor::Lag1 : Predictor::None;
    // The groups are decoded to bring the reader to the primitives, and are not used for the mesh.
    std::vector<std::int32_t> groups, primitives, vertices;
    // A list holds its count and one more entry, its end, except the vertex list.
    if (!readInt32Packet(data, predictor, groups, groupCount + 1, generation) ||
        !readInt32Packet(data, predictor, primitives, primitiveCount + 1, generation) ||
        !readInt32Packet(data, predictor, vertices, vertexCount, generation))
        return why = data.error(ReadErrorKind::CodecMalformed, "the lists of a polyline shape cannot be decoded"),
               false;
    data.i32();  // the hash of the lists
    const std::uint64_t bindings = data.u64();
    data.skip(4);  // quantization parameters: the arrays carry their own
    const std::int32_t records = data.i32();
    if (!data.ok() || records < 0)
        return why = data.error(ReadErrorKind::ElementMalformed,
                                "the vertex records of a polyline shape cannot be read"),
               false;
    // A shape without vertex records is accepted as an empty mesh.
    if (records == 0) return true;
    if (!ten) data.i32();  // the number of unique vertex coordinates
    // These values are not used; the packet has to be decoded to find where the next field starts.
    std::vector<std::int32_t> lengths;
    if (!readInt32Packet(data, Predictor::None, lengths, kMaxPacketValues, generation))
        return why = data.error(ReadErrorKind::CodecMalformed,
                                "the vertex records of a polyline shape cannot be decoded"),
               false;
    data.i32();  // the hash of the unique vertex map
    // None of the three low binding bits is set, so no coordinate array follows.
    if (!(bindings & 0x7))
        return why = ReadError(ReadErrorKind::ElementMalformed, "a polyline shape has no coordinates"), false;
    if (!readCoordinateArray(data, generation, SIZE_MAX, maxVertices, mesh.positions, why)) return false;
    // The primitives are the starts of the polylines in the vertex list, and their extra last
    // entry closes the final one.
    if (!joinPolylines(primitives, vertices, mesh.positions.size() / 3, mesh.lines))
        return why = ReadError(ReadErrorKind::TopologyMalformed,
                               "the polylines of a shape do not fit its {limit} coordinates", 0,
                               mesh.positions.size() / 3),
               false;
    return true;
}

bool readTopoShapeLod(ByteReader& element, Mesh& mesh, ReadError& why, const FileVersion& version,
                      std::size_t maxVertices) {
    const bool ten = version.major >= 10;
    const PacketGeneration generation = ten ? PacketGeneration::third : PacketGeneration::second;
    ByteReader data;
    if (!readVertexShapeLodHead(element, data, why, ten)) return false;

    MeshTopologyStreams streams;
    MeshCorners corners;
    TopoVertexRecords records;
    // The vertex records follow the topology in the bytes, so the first two calls must keep this
    // order. decodeDualMesh takes no reader: it works on the streams already read and runs once
    // both have succeeded.
    if (!readMeshTopology(data, generation, streams, why) ||
        !readTopoVertexRecords(data, generation, records, why, maxVertices) || !decodeDualMesh(streams, corners, why))
        return false;
    return assembleTopoMesh(corners, records, mesh, why);
}

}  // namespace

// Strip s runs from strips[s] up to, not including, strips[s + 1], so the list has one entry more
// than there are strips. Starts {0, 4} over the indices 5, 6, 7, 8 give the triangles 5 6 7 and 7
// 6 8. The checks come before the first triangle is added, so a false return leaves the list
// empty.
bool triangulateStrips(const std::vector<std::int32_t>& strips, const std::vector<std::int32_t>& vertexIndex,
                       std::size_t positionCount, std::vector<std::uint32_t>& triangles) {
    triangles.clear();
    if (strips.empty()) return true;
    // Together with the ascending order checked below, testing the two ends keeps the starts
    // between them in range as well.
    if (strips.front() < 0 || std::size_t(strips.back()) > vertexIndex.size()) return false;
    std::size_t room = 0;
    for (std::size_t s = 0; s + 1 < strips.size(); ++s) {
        if (strips[s + 1] < strips[s]) return false;
        // A strip of n vertices has n - 2 triangles; one with fewer than 3 has none, and must not
        // take anything off the sum.
        room += std::size_t(strips[s + 1] - strips[s] > 2 ? strips[s + 1] - strips[s] - 2 : 0);
    }
    // The whole vertex list is checked, entries outside the strips included, so later code may use
    // the indices without a test.
    for (int index : vertexIndex)
        if (index < 0 || std::size_t(index) >= positionCount) return false;
    triangles.reserve(room * 3);
    for (std::size_t s = 0; s + 1 < strips.size(); ++s) {
        for (int v = strips[s]; v + 2 < strips[s + 1]; ++v) {
            std::uint32_t a = std::uint32_t(vertexIndex[std::size_t(v)]);
            std::uint32_t b = std::uint32_t(vertexIndex[std::size_t(v) + 1]);
            const std::uint32_t c = std::uint32_t(vertexIndex[std::size_t(v) + 2]);
            // Dropping a triangle does not upset the winding of those after it, because the parity
            // below comes from the place in the strip and not from the number of triangles added.
            if (a == b || b == c || a == c) continue;
            // Odd triangles of a strip run the other way round; swapping two corners makes them
            // face the same side as the even ones.
            if ((v - strips[s]) & 1) std::swap(a, b);
            triangles.push_back(a);
            triangles.push_back(b);
            triangles.push_back(c);
        }
    }
    return true;
}

// Uses the same list of starts as triangulateStrips, but gives pairs of indices: starts {0, 3, 5}
// over 0, 1, 2, 3, 4 give the segments 0-1, 1-2 and 3-4, with nothing joining 2 to 3.
bool joinPolylines(const std::vector<std::int32_t>& starts, const std::vector<std::int32_t>& vertexIndex,
                   std::size_t positionCount, std::vector<std::uint32_t>& segments) {
    segments.clear();
    if (starts.empty()) return true;
    if (starts.front() < 0 || std::size_t(starts.back()) > vertexIndex.size()) return false;
    // The order of the starts is checked in full before the loop below reads the vertex list
    // without bounds checks.
    for (std::size_t s = 0; s + 1 < starts.size(); ++s)
        if (starts[s + 1] < starts[s]) return false;
    for (int index : vertexIndex)
        if (index < 0 || std::size_t(index) >= positionCount) return false;
    for (std::size_t s = 0; s + 1 < starts.size(); ++s)
        for (int v = starts[s]; v + 1 < starts[s + 1]; ++v) {
            const std::uint32_t a = std::uint32_t(vertexIndex[std::size_t(v)]);
            const std::uint32_t b = std::uint32_t(vertexIndex[std::size_t(v) + 1]);
            // Two equal neighbours would make a segment of no length.
            if (a == b) continue;
            segments.push_back(a);
            segments.push_back(b);
        }
    return true;
}

// Gives each vertex the normalised sum of the normals of the triangles that use it, replacing
// normals already there. The indices must be below the vertex count, as they are not tested here.
void computeNormals(Mesh& mesh) {
    mesh.normals.assign(mesh.positions.size(), 0.f);
    const float* p = mesh.positions.data();
    float* n = mesh.normals.data();
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::uint32_t i[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
        const float u[3] = {p[i[1] * 3] - p[i[0] * 3], p[i[1] * 3 + 1] - p[i[0] * 3 + 1],
                            p[i[1] * 3 + 2] - p[i[0] * 3 + 2]};
        const float w[3] = {p[i[2] * 3] - p[i[0] * 3], p[i[2] * 3 + 1] - p[i[0] * 3 + 1],
                            p[i[2] * 3 + 2] - p[i[0] * 3 + 2]};
        // The cross product is left at its own length, twice the triangle's area, so larger
        // triangles weigh more in the sum. The corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1),
        // pointing to the side from which they run anticlockwise.
        const float face[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        for (std::uint32_t corner : i)
            for (int k = 0; k < 3; ++k) n[corner * 3 + k] += face[k];
    }
    for (std::size_t v = 0; v + 2 < mesh.normals.size(); v += 3) {
        const float length = std::sqrt(n[v] * n[v] + n[v + 1] * n[v + 1] + n[v + 2] * n[v + 2]);
        // A vertex with no triangle, or just triangles without area, keeps a zero normal, as
        // dividing by its length would give values that are not numbers.
        if (length > 0.f && std::isfinite(length))
            for (int k = 0; k < 3; ++k) n[v + k] /= length;
    }
}

bool readShapeLod(ByteReader in, Mesh& mesh, ReadError& why, const FileVersion& version, std::size_t maxVertices) {
    mesh = Mesh();
    const std::int32_t length = in.i32();
    if (!in.ok()) return why = in.error(ReadErrorKind::Truncated, "a shape element is cut short"), false;
    // 17 bytes hold the type id and the base type, which are read before the kind of shape is
    // known.
    if (length < 17 || std::size_t(length) > in.remaining())
        return why = ReadError(lengthKind(length, 17), "a shape element claims {count} bytes, {limit} remain", length,
                               in.remaining()),
               false;
    ByteReader element = in.sub(std::size_t(length));
    const Guid type = readGuid(element);
    element.u8();  // base type
    const bool polylines = type == type::polylineSetShapeLod;
    // A shape of another kind is no fault: the result is true with an empty mesh.
    if (type != type::triStripSetShapeLod && !polylines) return true;
    if (version.major >= 9) {
        element.i32();  // object id
        if (polylines ? readTopoPolylineLod(element, mesh, why, version, maxVertices)
                      : readTopoShapeLod(element, mesh, why, version, maxVertices))
            return true;
        // The mesh may be partly filled when a step fails, so it is emptied again.
        mesh = Mesh();
        return false;
    }

    // Vertex Shape LOD Data, the tri-strip set's version, then Vertex Based Shape Compressed Rep Data.
    element.i16();
    element.i32();  // binding attributes, repeated below
    element.skip(4);
    element.i16();
    element.i16();
    VertexBindings bindings;
    bindings.normal = element.u8();
    bindings.textureCoord = element.u8();
    bindings.color = element.u8();
    // Zero selects the lossless records below, and any other value the quantized ones.
    const std::uint8_t bitsPerVertex = element.u8();
    element.skip(3);
    if (!element.ok()) return why = element.error(ReadErrorKind::Truncated, "a shape element is cut short"), false;

    std::vector<std::int32_t> strips;
    // The list has one start for each strip and one closing entry, hence the bound of one more
    // than the vertices.
    if (!readInt32Packet(element, Predictor::Stride1, strips, maxShapeVertices + 1))
        return why = element.error(ReadErrorKind::CodecMalformed, "the primitive list of a shape cannot be decoded"),
               false;

    std::vector<std::int32_t> vertexIndex;
    std::size_t vertexCount = 0;
    bool fileNormals = false;
    if (bitsPerVertex == 0) {
        if (!readLosslessVertices(element, bindings, mesh, vertexIndex, fileNormals, why)) return false;
        vertexCount = mesh.positions.size() / 3;
    } else {
        // The unique vertices' count follows the three axes' quantizers.
        ByteReader peek = element;
        // The copy looks 27 bytes ahead, 9 for each axis, and leaves the element's own reader in
        // place for readQuantizedVertexData.
        peek.skip(3 * (4 + 4 + 1));
        const std::int32_t declared = peek.i32();
        // An excess over the bound is told here so that it is reported as such, with its numbers,
        // rather than as a decoding fault. A count that cannot be read or is negative is left to
        // the decoder.
        if (peek.ok() && declared >= 0 && std::size_t(declared) > maxVertices)
            return why = ReadError(ReadErrorKind::BoundExceeded,
                                   "a shape has {count} vertices, more than the {limit} left to the file", declared,
                                   maxVertices),
                   false;
        QuantizedVertexData data;
        if (!readQuantizedVertexData(element, bindings, data, maxVertices))
            return why = element.error(ReadErrorKind::CodecMalformed,
                                       "the quantized vertices of a shape cannot be decoded"),
                   false;
        // The count is taken before the positions are moved out of data.
        vertexCount = data.positions.size() / 3;
        mesh.positions = std::move(data.positions);
        // File normals are used only when there is one for each position; the comparison is with
        // the mesh because data has given its positions away.
        fileNormals = bindings.normal == 1 && data.normals.size() == mesh.positions.size();
        if (fileNormals) mesh.normals = std::move(data.normals);
        vertexIndex = std::move(data.indices);
    }
    if (!finite(mesh.positions)) return why = notANumber(), false;
    if (polylines) {
        // Line segments carry no normals, though the vertex records may have held some.
        mesh.normals.clear();
        if (!joinPolylines(strips, vertexIndex, vertexCount, mesh.lines))
            return why = ReadError(ReadErrorKind::TopologyMalformed,
                                   "the polylines of a shape do not fit its {limit} vertices", 0, vertexIndex.size()),
                   false;
        return true;
    }
    // For tri-strips the same list gives strip starts, and the vertex list maps a strip corner to
    // one of the unique vertices.
    if (!triangulateStrips(strips, vertexIndex, vertexCount, mesh.indices))
        return why = ReadError(ReadErrorKind::TopologyMalformed,
                               "the strips of a shape do not fit its {limit} vertices", 0, vertexIndex.size()),
               false;
    // The normals are computed last because they need the triangles.
    if (!fileNormals || !finite(mesh.normals)) computeNormals(mesh);
    return true;
}

}  // namespace jt
