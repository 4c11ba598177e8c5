// Edit-config as RFC 6241 has it: the call's edit operation is the default,
// an operation attribute governs its subtree, and a request is all or nothing.
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

// GigabitEthernet1/0/0 has ifIndex 1 on every boot variant.
constexpr const char *allocOn1 = "<DHCPC> <DHCPAlloc> <Alloc> <IfIndex>1</IfIndex> <AllocEnable>%s</AllocEnable> "
                                 "</Alloc> </DHCPAlloc> </DHCPC>";

// The text with "false" filled in is about 110 characters long, so it fits the buffer; snprintf
// would cut a longer one.
std::string alloc(const char *enable)
{
    char body[256];
    (void)std::snprintf(body, sizeof body, allocOn1, enable);
    return body;
}

// The leaves stand behind the fixed index and may carry operation attributes of their own, which
// the leaf tests use.
std::string dialNumber(const std::string &leaves, const std::string &rowOp = "")
{
    std::string row = rowOp.empty() ? "<DialNumber>" : "<DialNumber web:operation='" + rowOp + "'>";
    return "<DDR> <DDRDialNumber> " + row + " <IfIndex>1</IfIndex> " + leaves +
           " </DialNumber> </DDRDialNumber> </DDR>";
}

// The group number is fixed at 1, so the protocol alone tells two rows apart.
std::string groupRule(int protocol, const char *permit)
{
    return "<GroupRule> <GroupNumber>1</GroupNumber> <IpProtocol>" + std::to_string(protocol) +
           "</IpProtocol> <IpPermit>" + permit + "</IpPermit> </GroupRule>";
}

// GoogleTest builds the fixture anew for each test, so each starts with a freshly booted router.
class EditSemantics : public ::testing::Test {
  protected:
    // topOp becomes the operation attribute on top of the configuration, and op is the default
    // where no attribute applies.
    Result send(const std::string &body, EditOp op, const std::string &topOp = "")
    {
        return router.editConfig(editRpc(body, topOp), op);
    }

    Router router;
};

TEST_F(EditSemantics, CreateOfAnExistingRowFailsWithDataExistsAndKeepsIt)
{
    ASSERT_TRUE(succeeds(send(alloc("true"), EditOp::Create)));
    // The second create gives "false", so the "true" read afterwards proves that the refused
    // request did not write.
    EXPECT_TRUE(failsWith(send(alloc("false"), EditOp::Create), ErrorTag::DataExists));
    EXPECT_EQ(rowsText(router, "DHCPC/DHCPAlloc/Alloc"), "AllocEnable=true IfIndex=1");
}

TEST_F(EditSemantics, DeleteOfAMissingRowFailsWithDataMissing)
{
    EXPECT_TRUE(failsWith(send(alloc("true"), EditOp::Delete), ErrorTag::DataMissing));
}

TEST_F(EditSemantics, RemoveOfAMissingRowSucceedsAndChangesNothing)
{
    std::string before = router.stateJson();
    EXPECT_TRUE(succeeds(send(alloc("true"), EditOp::Remove)));
    EXPECT_EQ(router.stateJson(), before);
}

TEST_F(EditSemantics, DeleteAndRemoveDropAnExistingRow)
{
    for (EditOp op : {EditOp::Delete, EditOp::Remove}) {
        // The second pass can create the row again only because the first one really dropped it.
        ASSERT_TRUE(succeeds(send(alloc("true"), EditOp::Create)));
        EXPECT_TRUE(succeeds(send(alloc("true"), op))) << qx::sim::editOpName(op);
        EXPECT_EQ(rowsText(router, "DHCPC/DHCPAlloc/Alloc"), "") << qx::sim::editOpName(op);
    }
}

TEST_F(EditSemantics, MergeCreatesARowThenUpdatesOnlyTheLeavesItGives)
{
    ASSERT_TRUE(succeeds(send(dialNumber("<Num>*99#</Num> <AutoDial>1</AutoDial>"), EditOp::Merge)));
    // Gives Num alone: it changes from *99# to 123, while AutoDial keeps the 1 of the first merge.
    ASSERT_TRUE(succeeds(send(dialNumber("<Num>123</Num>"), EditOp::Merge)));
    EXPECT_EQ(rowsText(router, "DDR/DDRDialNumber/DialNumber"), "AutoDial=1 IfIndex=1 Num=123");
}

TEST_F(EditSemantics, ReplaceDropsTheLeavesItDoesNotGive)
{
    ASSERT_TRUE(succeeds(send(dialNumber("<Num>*99#</Num> <AutoDial>1</AutoDial>"), EditOp::Merge)));
    // The same two requests as in the merge test, but here AutoDial is gone afterwards. IfIndex
    // stays because the request names the row by it.
    ASSERT_TRUE(succeeds(send(dialNumber("<Num>123</Num>"), EditOp::Replace)));
    EXPECT_EQ(rowsText(router, "DDR/DDRDialNumber/DialNumber"), "IfIndex=1 Num=123");
}

// The router applies operations per row: replace on a table element replaces
// the rows it names and leaves the table's other rows alone.
TEST_F(EditSemantics, ReplaceOnATableReplacesTheRowsItNamesOnly)
{
    std::string both =
        "<DDR> <DiaGroupRule> " + groupRule(0, "true") + " " + groupRule(1, "true") + " </DiaGroupRule> </DDR>";
    ASSERT_TRUE(succeeds(send(both, EditOp::Merge)));
    std::string one =
        "<DDR> <DiaGroupRule web:operation='replace'> " + groupRule(1, "false") + " </DiaGroupRule> </DDR>";
    // The call's default is merge, and the attribute on the table turns it into replace. Only
    // protocol 1 is named, so it becomes false while protocol 0 keeps its true.
    ASSERT_TRUE(succeeds(send(one, EditOp::Merge)));
    EXPECT_EQ(rowsText(router, "DDR/DiaGroupRule/GroupRule"),
              "GroupNumber=1 IpPermit=true IpProtocol=0; GroupNumber=1 IpPermit=false IpProtocol=1");
}

struct OverrideCase {
    const char *name;
    EditOp callOp;     // the channel's edit operation: the default
    const char *topOp; // operation attribute on top ("" for none)
    const char *rowOp; // operation attribute on the row ("" for none)
    bool rowExistsBefore;
    bool succeeds;
    const char *allocAfter; // rows of DHCPC/DHCPAlloc/Alloc afterwards
};

// Names the case instead of letting GoogleTest dump its bytes, padding included.
void PrintTo(const OverrideCase &c, std::ostream *os)
{
    *os << c.name;
}

// Runs one request against each mix of default, outer and inner operation, with and without a row
// already there.
class OperationAttribute : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(OperationAttribute, GovernsItsSubtreeOverTheDefault)
{
    const OverrideCase &c = GetParam();
    Router router;
    if (c.rowExistsBefore) {
        // The existing row holds "true" and the request gives "false", so the row read at the end
        // tells what happened: "true" means refused and kept, "false" written, and no row removed
        // or never created.
        ASSERT_TRUE(succeeds(router.editConfig(editRpc(alloc("true")), EditOp::Create)));
    }
    // An empty rowOp leaves the attribute out altogether, so the row takes its operation from
    // above.
    std::string row = *c.rowOp == '\0' ? "<Alloc>" : std::string("<Alloc web:operation='") + c.rowOp + "'>";
    std::string body = "<DHCPC> <DHCPAlloc> " + row +
                       " <IfIndex>1</IfIndex> <AllocEnable>false</AllocEnable> </Alloc> </DHCPAlloc> </DHCPC>";
    Result result = router.editConfig(editRpc(body, c.topOp), c.callOp);
    EXPECT_EQ(result.ok(), c.succeeds) << qx::sim::describe(result);
    EXPECT_EQ(rowsText(router, "DHCPC/DHCPAlloc/Alloc"), c.allocAfter);
}

// In each override case the default alone would end differently. With a create default and merge
// on top, the existing row becomes false, where create would have failed. With a remove default
// and create on top a row appears, where remove would have left none. The first case has no
// attribute and shows the plain default.
INSTANTIATE_TEST_SUITE_P(
    EditSemantics, OperationAttribute,
    ::testing::Values(OverrideCase{"CreateDefaultFailsOnAnExistingRow", EditOp::Create, "", "", true, false,
                                   "AllocEnable=true IfIndex=1"},
                      OverrideCase{"MergeOnTopOverridesACreateDefault", EditOp::Create, "merge", "", true, true,
                                   "AllocEnable=false IfIndex=1"},
                      OverrideCase{"CreateOnTheRowOverridesAMergeDefault", EditOp::Merge, "", "create", true, false,
                                   "AllocEnable=true IfIndex=1"},
                      OverrideCase{"InnerAttributeOverridesTheOuterOne", EditOp::Merge, "merge", "create", true, false,
                                   "AllocEnable=true IfIndex=1"},
                      OverrideCase{"CreateOnTopOverridesARemoveDefault", EditOp::Remove, "create", "", false, true,
                                   "AllocEnable=false IfIndex=1"},
                      OverrideCase{"DeleteOnTheRowOverridesAMergeDefault", EditOp::Merge, "", "delete", true, true, ""},
                      OverrideCase{"RemoveOnTopOverridesACreateDefault", EditOp::Create, "remove", "", false, true,
                                   ""}),
    [](const ::testing::TestParamInfo<OverrideCase> &testInfo) { return std::string(testInfo.param.name); });

TEST_F(EditSemantics, LeafOperationsFollowTheSameRules)
{
    ASSERT_TRUE(succeeds(send(dialNumber("<Num>*99#</Num>"), EditOp::Merge)));
    // The row itself is merged; the attribute governs only the leaf. Num exists, so its create
    // fails, and AutoDial does not, so its delete fails.
    EXPECT_TRUE(
        failsWith(send(dialNumber("<Num web:operation='create'>1</Num>"), EditOp::Merge), ErrorTag::DataExists));
    EXPECT_TRUE(
        failsWith(send(dialNumber("<AutoDial web:operation='delete'/>"), EditOp::Merge), ErrorTag::DataMissing));
    // AutoDial is still missing, which remove accepts, and the create after it succeeds for the
    // same reason.
    EXPECT_TRUE(succeeds(send(dialNumber("<AutoDial web:operation='remove'/>"), EditOp::Merge)));
    EXPECT_TRUE(succeeds(send(dialNumber("<AutoDial web:operation='create'>1</AutoDial>"), EditOp::Merge)));
    // Deleting a leaf needs no value, so the element may be empty. The row stays with its other
    // leaves.
    EXPECT_TRUE(succeeds(send(dialNumber("<Num web:operation='delete'/>"), EditOp::Merge)));
    EXPECT_EQ(rowsText(router, "DDR/DDRDialNumber/DialNumber"), "AutoDial=1 IfIndex=1");
}

TEST_F(EditSemantics, DefaultOperationNoneChangesOnlyWhatAnAttributeMarks)
{
    ASSERT_TRUE(succeeds(send(dialNumber("<Num>*99#</Num> <AutoDial>1</AutoDial>"), EditOp::Merge)));
    // Num carries no attribute, so its 123 is ignored and *99# stays; the marked AutoDial changes
    // from 1 to 0.
    EXPECT_TRUE(
        succeeds(send(dialNumber("<Num>123</Num> <AutoDial web:operation='merge'>0</AutoDial>"), EditOp::None)));
    EXPECT_EQ(rowsText(router, "DDR/DDRDialNumber/DialNumber"), "AutoDial=0 IfIndex=1 Num=*99#");
    // No Alloc row was made in this test. Under none a row is only a path to what is marked below
    // it, so it has to exist.
    EXPECT_TRUE(failsWith(send(alloc("true"), EditOp::None), ErrorTag::DataMissing));
}

TEST_F(EditSemantics, DefaultOperationElementTakesPrecedenceOverTheCallsOperation)
{
    ASSERT_TRUE(succeeds(send(alloc("true"), EditOp::Create)));
    std::string rpc = editRpc(alloc("false"));
    // Replacing zero characters inserts the element just before the config element. The text must
    // contain "<config>", or replace throws out_of_range.
    rpc.replace(rpc.find("<config>"), 0, "<default-operation>merge</default-operation> ");
    // The call's create would be refused, since the row exists. Success and the new value "false"
    // show that the element's merge was used.
    EXPECT_TRUE(succeeds(router.editConfig(rpc, EditOp::Create)));
    EXPECT_EQ(rowsText(router, "DHCPC/DHCPAlloc/Alloc"), "AllocEnable=false IfIndex=1");
}

TEST_F(EditSemantics, NothingBelowADeleteMayWriteData)
{
    ASSERT_TRUE(succeeds(send(alloc("true"), EditOp::Create)));
    std::string body = "<DHCPC> <DHCPAlloc> <Alloc web:operation='merge'> <IfIndex>1</IfIndex> "
                       "<AllocEnable>false</AllocEnable> </Alloc> </DHCPAlloc> </DHCPC>";
    // The outer delete and the inner merge contradict each other. The request is refused as a
    // whole, so the row is neither deleted nor changed to false.
    EXPECT_TRUE(failsWith(send(body, EditOp::Merge, "delete"), ErrorTag::BadAttribute));
    EXPECT_EQ(rowsText(router, "DHCPC/DHCPAlloc/Alloc"), "AllocEnable=true IfIndex=1");
}

TEST_F(EditSemantics, ARefusedRequestAppliesNothingOfItsEarlierRows)
{
    ASSERT_TRUE(succeeds(send(alloc("true"), EditOp::Create)));
    std::string before = router.stateJson();
    // The dial number would be created, then the existing Alloc row refuses the create.
    std::string body = dialNumber("<Num>*99#</Num>") + " " + alloc("false");
    EXPECT_TRUE(failsWith(send(body, EditOp::Create), ErrorTag::DataExists));
    // The whole state is compared, so a dial number left over from the first half of the request
    // would show.
    EXPECT_EQ(router.stateJson(), before);
}

} // namespace
} // namespace qx::sim::test
