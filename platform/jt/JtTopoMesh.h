#pragma once
#include "platform/jt/JtByteReader.h"
#include "platform/jt/JtInt32Packet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jt {

/// The symbol streams of a topologically compressed triangle mesh (the Topologically Compressed
/// Rep Data of JT 9.5 and 10.x), its packets decoded. The mesh is coded as its dual: a dual
/// vertex is a polygon of the mesh (its valence the polygon's corner count, its group the
/// polygon's face group, -1 for a hole), a dual face is a vertex of the mesh (its degree the
/// number of polygon corners around it, its attribute mask the corners at which a new vertex
/// record starts).
struct MeshTopologyStreams {
    /// Face degrees by degree context; 0 stands for a face met before (a split).
    std::vector<std::int32_t> faceDegrees[8];
    std::vector<std::int32_t> vertexValences;
    std::vector<std::int32_t> vertexGroups;
    std::vector<std::int32_t> vertexFlags;
    /// Attribute masks of faces of up to 64 slots, by mask context (the degree less 2, at most 7).
    std::vector<std::uint64_t> attributeMasks[8];
    /// Attribute masks of faces of more than 64 slots, 32 slots a word, one face after another.
    std::vector<std::uint32_t> highDegreeMasks;
    /// Offsets of split faces, counted back from the end of the active-face queue.
    std::vector<std::int32_t> splitFaces;
    /// The slot of each split face at which the split joins it.
    std::vector<std::int32_t> splitPositions;
};

/// Reads the topology fields of Topologically Compressed Rep Data up to and including the hash
/// (not checked): eight face-degree packets, valences, groups, flags, eight attribute-mask
/// packets and the upper bits of the eighth (30 + 30 + 4 bits in the second packet generation,
/// 32 + 32 in the third), the high-degree masks, the split faces and positions. `generation` is
/// the one of the file's mesh data. False with `why` set when a packet is cut short or will not
/// decode, or the parts of the eighth masks differ in length.
bool readMeshTopology(ByteReader& in, PacketGeneration generation, MeshTopologyStreams& out, ReadError& why);

}  // namespace jt
