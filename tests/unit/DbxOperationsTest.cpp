// The operations table: names, argument bytes, which ones move, export names
// tried, in order, and the convention
// told from the bytes a function popped.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "DbxOperations.h"

TEST(DbxOperations, ExportNamesArePlainThenDecorated) {
    EXPECT_EQ(DbxExportCandidates(DBX_OP_OPEN_DESIGN),
              (std::vector<std::string>{"TOpenDesign", "_TOpenDesign@16", "TOpenDesign@16", "_TOpenDesign"}));
    EXPECT_EQ(DbxExportCandidates(DBX_OP_GET_NEXT_SELECTED_ITEM),
              (std::vector<std::string>{"TGetNextSelectedItem", "_TGetNextSelectedItem@8", "TGetNextSelectedItem@8",
                                        "_TGetNextSelectedItem"}));
    // The host library's exports, as its callers find them: name, argument
    // bytes, and whether the operation moves. One row for each operation of
    // dbx/DbxOperationList.h, in its order.
    struct Row {
        const char* name;
        uint32_t bytes;
        bool moves;
    };
    const Row rows[] = {{"TOpenDesign", 16, false},          {"TCloseDesign", 8, false},
                        {"TGetFirstSelectedItem", 8, false}, {"TGetNextSelectedItem", 8, false},
                        {"TMoveItem", 16, true},             {"TMoveComponent", 16, true},
                        {"TMoveLine", 16, true},             {"TMoveVia", 16, true}};
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(DBX_OPERATION_COUNT)) << "an operation without its row here";
    for (int i = 0; i < DBX_OPERATION_COUNT; ++i) {
        const DbxOperation op = static_cast<DbxOperation>(i);
        EXPECT_STREQ(DbxOperationName(op), rows[i].name);
        EXPECT_EQ(DbxArgumentBytes(op), rows[i].bytes) << rows[i].name;
        EXPECT_EQ(DbxIsMove(op), rows[i].moves) << rows[i].name;
    }
}

TEST(DbxOperations, ConventionFromPoppedBytes) {
    EXPECT_EQ(ClassifyConvention(16, 16), DbxConvention::Stdcall);
    EXPECT_EQ(ClassifyConvention(8, 8), DbxConvention::Stdcall);
    // Nothing popped means the caller cleans the stack, which is cdecl.
    EXPECT_EQ(ClassifyConvention(0, 16), DbxConvention::Cdecl);
    // A partial pop, 8 of 16 bytes, fits neither convention.
    EXPECT_EQ(ClassifyConvention(8, 16), DbxConvention::Unexpected);
    EXPECT_EQ(ClassifyConvention(-4, 8), DbxConvention::Unexpected);
    EXPECT_STREQ(DbxConventionText(DbxConvention::Stdcall), "stdcall");
    EXPECT_STREQ(DbxConventionText(DbxConvention::Cdecl), "cdecl");
    EXPECT_STREQ(DbxConventionText(DbxConvention::NotCalled), "not called");
}
