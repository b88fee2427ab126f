// Records exchanged with the host editor's design bridge (Dbx32.dll).
//
// The program reads only the item kind and the fixed flags; everything else in
// the records belongs to the bridge. The layouts are fixed by the bridge, so
// every size and offset the program relies on is checked at compile time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Item kind codes found in DbxItem::itemType.
constexpr int32_t DBX_ITEM_VIA = 4;
constexpr int32_t DBX_ITEM_LINE = 5;
constexpr int32_t DBX_ITEM_COMPONENT = 9;

// Design context filled by TOpenDesign and handed to every other operation.
// Opaque to the program.
struct DbxContext {
    uint8_t opaque[28];
};

// Component part of an item, as TMoveComponent takes it.
struct DbxComponent {
    uint8_t bridgeData0[720];
    int32_t isFixed;  // non-zero: the component is fixed in place
    uint8_t bridgeData1[4084 - 724];
};

// Line part of an item, as TMoveLine takes it.
struct DbxLine {
    uint8_t bridgeData0[56];
    int32_t isFixed;
    uint8_t bridgeData1[3788 - 60];
};

// Via part of an item, as TMoveVia takes it.
struct DbxVia {
    uint8_t bridgeData0[48];
    int32_t isFixed;
    uint8_t bridgeData1[208 - 52];
};

// One selected item as the selection calls return it. The caller provides
// the storage; the bridge fills it.
struct DbxItem {
    int32_t itemType;
    uint8_t bridgeData0[1620 - 4];
    DbxComponent component;
    DbxLine line;
    DbxVia via;
};

static_assert(sizeof(DbxContext) == 28, "DbxContext is 28 bytes");
static_assert(sizeof(DbxComponent) == 4084, "DbxComponent fills 1620..5704");
static_assert(sizeof(DbxLine) == 3788, "DbxLine fills 5704..9492");
static_assert(sizeof(DbxVia) == 208, "DbxVia fills 9492..9700");
static_assert(sizeof(DbxItem) == 9700, "DbxItem is 9,700 bytes");
static_assert(offsetof(DbxItem, itemType) == 0, "itemType at byte 0");
static_assert(offsetof(DbxItem, component) == 1620, "DbxComponent at byte 1620");
static_assert(offsetof(DbxItem, line) == 5704, "DbxLine at byte 5704");
static_assert(offsetof(DbxItem, via) == 9492, "DbxVia at byte 9492");
static_assert(offsetof(DbxComponent, isFixed) == 720, "component isFixed at 720");
static_assert(offsetof(DbxLine, isFixed) == 56, "line isFixed at 56");
static_assert(offsetof(DbxVia, isFixed) == 48, "via isFixed at 48");

// The parts of DbxItem that each belong to one item kind: the kind's code,
// the part's member, its place and size in the record, and where its isFixed
// is in the part. Whatever fills or reads records by kind without the move
// pass's table (the simulated host, the stand-in bridge of the tests, the
// fuzz targets' script, the DLL test) reads this list; a kind without a part
// here (text) has no fixed flag of its own. The offsets are those the
// static_asserts above fix.
struct DbxItemPart {
    int32_t itemType;
    const char* member;       // "component"
    std::size_t offset;       // of the part in DbxItem
    std::size_t size;
    std::size_t fixedOffset;  // of isFixed in the part
};

#define DBX_ITEM_PART(itemType, member)                                                   \
    DbxItemPart {                                                                         \
        itemType, #member, offsetof(DbxItem, member), sizeof(DbxItem::member),            \
            offsetof(decltype(DbxItem::member), isFixed)                                  \
    }

inline constexpr DbxItemPart DBX_ITEM_PARTS[] = {
    DBX_ITEM_PART(DBX_ITEM_COMPONENT, component),
    DBX_ITEM_PART(DBX_ITEM_LINE, line),
    DBX_ITEM_PART(DBX_ITEM_VIA, via),
};

#undef DBX_ITEM_PART

// The part of a kind's items, or nullptr for a kind without one.
inline const DbxItemPart* DbxPartOf(int32_t itemType) {
    for (const DbxItemPart& part : DBX_ITEM_PARTS) {
        if (part.itemType == itemType) return &part;
    }
    return nullptr;
}

// The first byte of a part in a record; its first bridge-owned bytes.
inline uint8_t* DbxPartBytes(DbxItem& item, const DbxItemPart& part) {
    return reinterpret_cast<uint8_t*>(&item) + part.offset;
}

inline void DbxSetPartFixed(DbxItem& item, const DbxItemPart& part, int32_t fixed) {
    std::memcpy(DbxPartBytes(item, part) + part.fixedOffset, &fixed, sizeof fixed);
}
