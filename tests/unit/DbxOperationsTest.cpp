// The operations table: names, argument bytes, which ones move, export names
// tried, in order, and the convention
// told from the bytes a function popped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbxOperations.h"

TEST(DbxOperations, ExportNamesArePlainThenDecorated) {
    // Four spellings are tried in this fixed order: the plain name, then _name@bytes, name@bytes
    // and _name. The 16 after the @ is the operation's argument byte count, so a wrong count would
    // produce names that no stdcall export carries.
    EXPECT_EQ(DbxExportCandidates(DBX_OP_OPEN_DESIGN),
              (std::vector<std::string>{"TOpenDesign", "_TOpenDesign@16", "TOpenDesign@16", "_TOpenDesign"}));
    EXPECT_EQ(DbxExportCandidates(DBX_OP_GET_NEXT_SELECTED_ITEM),
              (std::vector<std::string>{"TGetNextSelectedItem", "_TGetNextSelectedItem@8", "TGetNextSelectedItem@8",
                                        "_TGetNextSelectedItem"}));
    // The three arrays are indexed by the numeric value of the operation, so their order has to
    // follow the enumerators. Adding an operation means extending all three, or the loop reads
    // past their ends.
    const char* const names[] = {"TOpenDesign", "TCloseDesign", "TGetFirstSelectedItem", "TGetNextSelectedItem",
                                 "TMoveItem", "TMoveComponent", "TMoveLine", "TMoveVia"};
    const uint32_t bytes[] = {16, 8, 8, 8, 16, 16, 16, 16};
    const bool moves[] = {false, false, false, false, true, true, true, true};
    for (int i = 0; i < DBX_OPERATION_COUNT; ++i) {
        const DbxOperation op = static_cast<DbxOperation>(i);
        EXPECT_STREQ(DbxOperationName(op), names[i]);
        EXPECT_EQ(DbxArgumentBytes(op), bytes[i]) << names[i];
        EXPECT_EQ(DbxIsMove(op), moves[i]) << names[i];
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
