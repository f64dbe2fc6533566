/*
 * Drives the batch chain and its item lists through their public calls and compares the result
 * with plain vectors. Batches hang between a head and a tail sentinel in the engine data, and a
 * batch keeps its items between two sentinels of its own. A test creates a batch, adds items, sets
 * their codes, then closes or frees and walks the links again. The numbers expected from 0 upwards
 * need an empty chain at the start of a test. The dispatch table is shared by the whole process,
 * so the test that changes a slot puts it back.
 */
#include "Game/AdvDataBatch.h"

#include <gtest/gtest.h>

#include <string>

#include "AdvTestEngine.h"

namespace {

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = AdvTestEngine();
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
        // data without a null check.
        ASSERT_NE(data, nullptr);
    }
    AdvEngine_GlobalData* data = nullptr;
};

// The real batches between the sentinels, by number.
std::vector<int32_t> ChainNumbers(AdvEngine_GlobalData* data) {
    std::vector<int32_t> numbers;
    // The tail sentinel is a member of the engine data, so the walk ends by comparing addresses;
    // the null test also ends it on a broken chain.
    for (Batch* batch = data->headBatch.next; batch && batch != &data->tailBatch;
         batch = batch->next)
        numbers.push_back(batch->number);
    return numbers;
}

std::vector<uint32_t> ItemCodes(Batch* batch) {
    std::vector<uint32_t> codes;
    // The batch must not be null. In an empty batch the first item is already the tail sentinel,
    // so the result is an empty vector.
    for (Batch_item* item = advDataBatchGetFirstItem(batch); item != &batch->tailItem;
         item = item->next)
        codes.push_back(item->code);
    return codes;
}

TEST_F(BatchTest, BatchesChainInCreationOrderBetweenTheSentinels) {
    EXPECT_EQ(data->headBatch.number, kBatchHeadNumber);
    EXPECT_EQ(data->tailBatch.number, kBatchTailNumber);
    // With no real batch the first one is the tail sentinel, not null.
    EXPECT_EQ(advDataBatchGetFirst(), &data->tailBatch);
    Batch* first = advDataBatchCreateData();
    Batch* second = advDataBatchCreateData();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(advDataBatchGetCurrent(), second);
    EXPECT_EQ(ChainNumbers(data), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(data->batchCounter, 2);
    // The last real batch does not count as last: the call is true for the sentinel behind it, so
    // a loop can use it as its end test.
    EXPECT_FALSE(advDataBatchIsLast(second));
    EXPECT_TRUE(advDataBatchIsLast(second->next));
    // A window id of -1 marks an entry as free.
    for (const BatchWindowEntry& entry : first->windows)
        EXPECT_EQ(entry.windowId, -1);

    Batch_item* a = advDataBatchCreateItemData(first, "msg");
    // A null name still gives an item; a null batch, further down, does not.
    Batch_item* b = advDataBatchCreateItemData(first, nullptr);
    advDataBatchSetItemCode(a, kBatchMessage);
    advDataBatchSetItemCode(b, kBatchWait);
    EXPECT_EQ(first->itemCount, 2u);
    EXPECT_EQ(ItemCodes(first), (std::vector<uint32_t>{kBatchMessage, kBatchWait}));
    EXPECT_EQ(advDataBatchGetLastItem(first), b);
    // An empty batch has no last item, and here the answer is null rather than a sentinel.
    EXPECT_EQ(advDataBatchGetLastItem(second), nullptr);
    EXPECT_EQ(advDataBatchCreateItemData(nullptr, "x"), nullptr);
}

TEST_F(BatchTest, TwoBatchCommandsInARowMakeOneFlushAndOneNewBatch) {
    Batch* page = advDataBatchCreateData();
    advDataBatchSetItemCode(advDataBatchCreateItemData(page, "msg"), kBatchMessage);
    // Closing a batch that holds items appends a flush item and makes a new batch the current one.
    ASSERT_TRUE(advDataBatchClose());
    Batch* next = advDataBatchGetCurrent();
    // The current batch is empty now, so this close succeeds without adding a flush or a batch.
    ASSERT_TRUE(advDataBatchClose());
    EXPECT_EQ(ItemCodes(page), (std::vector<uint32_t>{kBatchMessage, kBatchFlush}));
    EXPECT_EQ(ChainNumbers(data), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(advDataBatchGetCurrent(), next);
    EXPECT_TRUE(ItemCodes(next).empty());
    // A page that ends with its own flush gets no second one.
    advDataBatchSetItemCode(advDataBatchCreateItemData(next, "flush"), kBatchFlush);
    // Besides adding no flush, this close opens no batch either: the chain stays at 0 and 1.
    ASSERT_TRUE(advDataBatchClose());
    EXPECT_EQ(ItemCodes(next), (std::vector<uint32_t>{kBatchFlush}));
    EXPECT_EQ(ChainNumbers(data), (std::vector<int32_t>{0, 1}));
}

TEST_F(BatchTest, ParametersAndTextsAreBoundedAndKeptOnce) {
    Batch_item* item = advDataBatchCreateItemData(advDataBatchCreateData(), "x");
    // Parameters run from 0 to 15. The write to 16 is dropped and reading it gives -1, while
    // parameters that were not set hold 0.
    advDataBatchSetItemParam(item, 15, 7);
    advDataBatchSetItemParam(item, 16, 9);
    EXPECT_EQ(advDataBatchGetItemParam(item, 15), 7);
    EXPECT_EQ(advDataBatchGetItemParam(item, 16), -1);
    EXPECT_EQ(advDataBatchGetItemParam(nullptr, 0), -1);
    for (uint32_t i = 0; i < 15; ++i)
        EXPECT_EQ(item->params[i], 0) << i;

    const std::string long300(300, 'a');
    // With a size of 0 the text is kept at its full length, here 300 characters.
    advDataBatchSetItemText(item, 0, long300.c_str(), 0);
    EXPECT_EQ(std::string(advDataBatchGetItemText(item, 0)), long300);
    // A slot that already holds a text keeps it; the later text is ignored.
    advDataBatchSetItemText(item, 0, "second", 0);
    EXPECT_EQ(std::string(advDataBatchGetItemText(item, 0)), long300);
    advDataBatchSetItemText(item, 1, "short", 64);
    EXPECT_EQ(std::string(advDataBatchGetItemText(item, 1)), "short");
    // Text slots run from 0 to 3, so slot 4 takes nothing and reads back as null.
    advDataBatchSetItemText(item, 4, "bad slot", 0);
    advDataBatchSetItemText(item, 2, nullptr, 0);
    EXPECT_EQ(advDataBatchGetItemText(item, 2), nullptr);
    EXPECT_EQ(advDataBatchGetItemText(item, 4), nullptr);
}

TEST_F(BatchTest, FreeAllLeavesTheNextBatchNumberedZeroAndAlone) {
    // Three batches of four items with a text each give the release nested data to walk through.
    for (int page = 0; page < 3; ++page) {
        Batch* batch = advDataBatchCreateData();
        for (int i = 0; i < 4; ++i)
            advDataBatchSetItemText(advDataBatchCreateItemData(batch, "t"), 0, "text", 0);
    }
    // Values other than 0 show that freeing everything also resets these two counters.
    data->waitCounter = 5;
    data->pendingResult = 6;
    advDataBatchFreeAll();
    EXPECT_EQ(advDataBatchGetCurrent(), nullptr);
    EXPECT_EQ(data->waitCounter, 0);
    EXPECT_EQ(data->pendingResult, 0);
    Batch* batch = advDataBatchCreateData();
    EXPECT_EQ(batch->number, 0);
    EXPECT_EQ(ChainNumbers(data), (std::vector<int32_t>{0}));
    EXPECT_EQ(batch->previous, &data->headBatch);
    EXPECT_EQ(batch->next, &data->tailBatch);
    // A sentinel is never freed.
    advDataBatchFree(&data->headBatch);
    advDataBatchFree(&data->tailBatch);
    EXPECT_EQ(ChainNumbers(data), (std::vector<int32_t>{0}));
    // This batch is the current one, so freeing it must also clear the current pointer, or the
    // pointer would dangle.
    advDataBatchFree(batch);
    EXPECT_TRUE(ChainNumbers(data).empty());
    EXPECT_EQ(advDataBatchGetCurrent(), nullptr);
}

TEST_F(BatchTest, FreeingAnItemUnlinksIt) {
    Batch* batch = advDataBatchCreateData();
    Batch_item* a = advDataBatchCreateItemData(batch, "a");
    Batch_item* b = advDataBatchCreateItemData(batch, "b");
    advDataBatchSetItemCode(a, kBatchWait);
    advDataBatchSetItemText(b, 3, "kept", 0);
    advDataBatchSetItemCode(b, kBatchSound);
    advDataBatchFreeItem(a);
    // The head sentinel is part of the batch itself; asking to free it leaves the list as it was.
    advDataBatchFreeItem(&batch->headItem);
    EXPECT_EQ(ItemCodes(batch), (std::vector<uint32_t>{kBatchSound}));
}

TEST_F(BatchTest, WindowEntriesCountMessagesPerWindow) {
    Batch* batch = advDataBatchCreateData();
    for (const char* text : {"one", "three", "seven!!"})
        EXPECT_TRUE(advDataBatchCountWindowText(batch, 4, text));
    const BatchWindowEntry* entry = advDataBatchFindWindowEntry(batch, 4);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->messageCount, 3u);
    // A message counts its length plus two bytes: 3 + 5 + 7 = 15, and 3 * 2 = 6 more, so 21.
    EXPECT_EQ(entry->textBytes, 3u + 5u + 7u + 3 * 2u);
    EXPECT_EQ(advDataBatchGetKeyValue(batch, 4), 3u);
    EXPECT_EQ(advDataBatchGetKeyValue(batch, 5), 0u);
    EXPECT_EQ(advDataBatchGetKeyValue(batch, -1), 0u);
    // Fifteen windows, 100 to 114, join window 4 and fill all 16 entries of the batch.
    for (int32_t window = 100; window < 115; ++window)
        EXPECT_TRUE(advDataBatchCountWindowText(batch, window, "x"));
    EXPECT_EQ(advDataBatchFreeWindowEntry(batch), nullptr);
    // A new window finds no free entry, so the call returns false and the text is not counted.
    EXPECT_FALSE(advDataBatchCountWindowText(batch, 200, "seventeenth"));
    EXPECT_EQ(advDataBatchGetKeyValue(batch, 200), 0u);
    EXPECT_EQ(advDataBatchFindWindowEntry(batch, 200), nullptr);
}

// Leaves a mark in the item, which shows that the table called this function with that very item.
bool CountingProc(Batch_item* item) {
    ++item->params[0];
    return true;
}

TEST_F(BatchTest, DispatchTableStartsWithSlotFourteenAndTakesReplacements) {
    EXPECT_TRUE(advDataBatchProcTable[0](nullptr));
    ASSERT_NE(advDataBatchProcTable[kBatchUiRequest], nullptr);
    EXPECT_TRUE(advDataBatchProcTable[kBatchUiRequest](nullptr));
    // The table outlives the test. No fatal assertion follows, so the line that restores the slot
    // is reached even when a check fails.
    const BatchProc saved = advDataBatchProcTable[kBatchUiRequest];
    advDataBatchSetProc(kBatchUiRequest, CountingProc);
    advDataBatchSetProc(kBatchCodeCount, nullptr);  // ignored
    // Zeroed parameters let a single call show as exactly 1.
    Batch_item item{};
    EXPECT_TRUE(advDataBatchProcTable[kBatchUiRequest](&item));
    EXPECT_EQ(item.params[0], 1);
    advDataBatchSetProc(kBatchUiRequest, saved);
}

}  // namespace
