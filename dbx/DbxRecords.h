// Records exchanged with the host editor's design bridge (Dbx32.dll).
//
// The program reads only the item kind and the fixed flags; everything else in
// the records belongs to the bridge. The layouts are fixed by the bridge, so
// every size and offset the program relies on is checked at compile time.
#pragma once

#include <cstddef>
#include <cstdint>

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
