/*
 * Owns the cards by slot and turns command text into calls on them. Commands, polls and date
 * events act on the active card, which is taken from slot 0. Polling has no effect until start()
 * has run; after that, checkBreakoutBox() compares the card's answer with m_boxFound and reacts
 * only when the two differ. sendCommand() reads its text pair by pair, handles some keys itself
 * and hands the others to the card.
 */
#include "media/CardManager.h"

#include "base/Logger.h"
#include "command/CommandFields.h"
#include "event/CommunicationDispatcher.h"
#include "media/CardBase.h"

namespace {

// The input of an input-table id: composite is 0, dvi 6, others none.
int inputOfId(int id)
{
    // Indexed by id - 1: id 4 gives 3 and id 7 gives 6, while ids 2 and 3 both give 8. Ids 0 and 8
    // fall outside the table and give c_noInput.
    static constexpr int c_inputs[] = { 0, 8, 8, 3, 4, 5, 6 };
    return id >= 1 && id <= 7 ? c_inputs[id - 1] : CardManager::c_noInput;
}

} // namespace

CardManager* CardManager::getInstance()
{
    // Made on the first call and never deleted, so the pointer registered with the dispatcher
    // stays valid.
    static CardManager* instance = new CardManager(true);
    return instance;
}

CardManager::CardManager(bool registerForDate)
{
    Logger::Instance()->Log(
        LogCat::Card, LogLevel::Diag, "CardManager constructor m_numActiveSlots = %d", m_numActiveSlots);
    for (std::atomic<int>& input : m_slotInput)
        input = c_noInput;
    if (registerForDate) {
        CommunicationDispatcher::getInstance()->registerObject(this, ComSetTimeAndDate);
        m_registered = true;
    }
}

CardManager::~CardManager() = default;

// Derived from the slot's input, not from the card in it: inputs 0 to 6 give type 3, while 7, 8 or
// a negative input gives 4.
int CardManager::slotType(int slot) const
{
    const int input = getSlotInput(slot);
    return input >= 0 && input <= 6 ? 3 : 4;
}

void CardManager::start()
{
    scan();
    // Until this is set, checkBreakoutBox() returns without polling the card.
    m_started = true;
}

// Only logs the type of each active slot; cards come in through setCard().
void CardManager::scan()
{
    Logger* log = Logger::Instance();
    for (int slot = 0; slot < m_numActiveSlots; ++slot) {
        const int type = slotType(slot);
        log->Print("bType = %d", type);
        log->Log(LogCat::Card, LogLevel::Info, "CardManager::scan found s=%d type=%d", slot, type);
        log->Print("CardManager::New/Dif Card Found slot=%d type=%d", slot, type);
    }
}

// Takes ownership. A null card leaves the slot as it was, and a card for an inactive slot is
// destroyed on return.
void CardManager::setCard(std::unique_ptr<CardBase> card)
{
    if (!card)
        return;
    const int slot = card->getSlot();
    Logger::Instance()->Log(LogCat::Card, LogLevel::Diag, "CardManager::setCard slot=%d", slot);
    if (slot >= m_numActiveSlots) {
        Logger::Instance()->Log(
            LogCat::Card, LogLevel::Warn, "CardManager::setCard slot %d is not an active slot: card dropped", slot);
        return;
    }
    if (m_cards[slot])
        Logger::Instance()->Print("Calling destructor for previous card: slot %d", slot);
    // The assignment destroys the previous card, so a pointer from getCard() or activeCard() must
    // not be kept across this call.
    m_cards[slot] = std::move(card);
}

CardBase* CardManager::getCard(int slot) const
{
    return slot >= 0 && slot < c_slotCount ? m_cards[slot].get() : nullptr;
}

// A card of type 0 counts as no card, so callers need only the null check.
CardBase* CardManager::activeCard() const
{
    CardBase* card = m_cards[0].get();
    return card != nullptr && card->getType() != 0 ? card : nullptr;
}

// Bounded by the active slots, while setSlotInput() accepts up to c_slotCount: an input stored for
// an inactive slot reads back as c_noInput.
int CardManager::getSlotInput(int slot) const
{
    return slot >= 0 && slot < m_numActiveSlots ? m_slotInput[slot].load() : c_noInput;
}

void CardManager::setSlotInput(int slot, int input)
{
    if (slot >= 0 && slot < c_slotCount)
        m_slotInput[slot] = input;
}

// The slot is ignored and m_slotInput is left alone; the input goes to the active card. It is
// returned even when there is no card.
int CardManager::selectInput(int slot, int input)
{
    (void)slot;
    if (CardBase* card = activeCard()) {
        card->setInput(input);
        card->inputSelected(input);
    }
    return input;
}

// Runs pairs of the form key=value, separated by commas, from left to right. The result starts as
// true and is that of the last pair that set it. Null text gives false, empty text true.
bool CardManager::sendCommand(int slot, const char* command, bool allowQuery)
{
    Logger* log = Logger::Instance();
    if (command == nullptr)
        return false;
    log->Log(LogCat::Card, LogLevel::Diag, "CardManager::sendCommand slot=%d command=%s", slot, command);
    log->Print("CardManager::sendCommand slot=%d command=%s", slot, command);
    const GfString work = CardBase::lowerCommand(command);
    const char* cursor = work.c_str();
    char key[c_cmdMaxText + 1];
    char payload[c_cmdMaxText + 1];
    bool result = true;
    while (*cursor != '\0') {
        cmdParseString(key, cursor, '=');
        cmdParseString(payload, cursor, ',');
        log->Print("cardCmd: %s, payload: %s", key, payload);
        const int id = CardBase::lookupCommand(key);
        log->Print("cardCmd: %s, iType=%d", key, id);
        // This leaves the loop, not just the pair: the rest of the text is dropped, while the
        // pairs before it have already taken effect.
        if (id == CardBase::Unknown)
            break;
        CardBase* card = activeCard();
        switch (id) {
        case CardBase::Input: {
            const int current = getSlotInput(slot);
            const int wanted = CardBase::lookupInput(payload);
            // Ids 4 to 7 are one above their inputs. With input 3 current, id 4 is a repeat and is
            // skipped, while id 5 goes on to select input 4.
            if (wanted == current + 1) {
                log->Log(LogCat::Card, LogLevel::Diag, "SLT command sent but same input already set");
                break;
            }
            const int input = inputOfId(wanted);
            log->Print("selectInput called slot = %d, newInput = %d", slot, input);
            selectInput(slot, input);
            m_host->updateVideoWindows();
            result = true;
            log->Print("input is different, process it");
            break;
        }
        case CardBase::Resolution:
            // The windows are updated only when the card answers with a nonzero value.
            if (card && card->setInputResCommand(payload) != 0) {
                m_host->updateVideoWindows();
                result = true;
            }
            break;
        case CardBase::QueryResolution:
            if (card)
                card->queryResolution();
            break;
        case CardBase::QueryInput:
            log->Print("Query input command");
            if (card)
                card->queryInput();
            break;
        case CardBase::Start:
            log->Print("start stream command");
            if (card)
                card->startStream(payload);
            break;
        case CardBase::Stop:
            log->Print("stop stream command");
            if (card)
                card->stopStream();
            break;
        case CardBase::QueryStream:
            log->Print("Query stream command");
            if (card)
                card->queryStream();
            break;
        case CardBase::VideoMode: {
            log->Print("CardManager::sendCommand BoB Video Mode command (payload=[%s])", payload);
            char resolution[c_cmdMaxText + 1];
            // This key takes two comma-separated values. The second must be read even without a
            // card, or the loop would take it for the next key.
            cmdParseString(resolution, cursor, ',');
            if (card)
                card->setVideoMode(payload, resolution);
            break;
        }
        case CardBase::AudioVideoEnable:
            log->Print("CardManager::sendCommand BoB Audio/Video enable = [%s])", payload);
            if (card)
                card->setAudioVideoEnable(GfString(payload));
            break;
        case CardBase::VideoInput:
            log->Print("CardManager::sendCommand BoB Video Input = [%s])", payload);
            if (card)
                card->setVideoInputOnOff(GfString(payload));
            break;
        case CardBase::QueryStatus:
            // The message number follows the payload as a further field. Without allowQuery the
            // key is treated like any other and goes to the card as a plain pair.
            if (allowQuery) {
                log->Print("CardManager::sendCommand BoB Query Status = [%s])", payload);
                const long messageId = static_cast<long>(cmdParseNumber(cursor));
                if (card)
                    card->queryStatus(GfString(payload), messageId);
                break;
            }
            [[fallthrough]];
        default:
            // Only this key and its value go to the card: handing it the whole
            // text would run every other key of the text once more.
            if (card) {
                const GfString pair = GfString(key) + "=" + payload;
                result = card->processParameters(pair.c_str());
            }
            break;
        }
    }
    return result;
}

// Acts on the change between present and absent; a poll that confirms m_boxFound does nothing
// more.
void CardManager::checkBreakoutBox()
{
    CardBase* card = activeCard();
    if (!m_started || card == nullptr)
        return;
    const bool present = card->checkStatus(true);
    if (present && !m_boxFound) {
        Logger::Instance()->Print("I FOUND BOB!!!!!!!!!!!!");
        card->onBoxFound();
        m_boxFound = true;
        // onBoxFound() comes first because the reply parsed after it replaces the old status
        // values; this second request fetches that reply before the box is announced.
        card->checkStatus(true);
        announce();
    } else if (!present && m_boxFound) {
        Logger::Instance()->Print("I LOST BOB!");
        m_boxFound = false;
        // Cleared before the host is told, so that it does not show values of the lost box.
        card->clearStatus();
        m_host->updateCardInfo(0, card);
        announce();
    }
}

void CardManager::announce()
{
    m_host->announceBox();
}

void CardManager::onSetTimeAndDate()
{
    CardBase* card = activeCard();
    if (!m_periodicTimeUpdates) {
        Logger::Instance()->Log(LogCat::Card, LogLevel::Diag,
            "CardManager::onSetTimeAndDate BoB Periodic Time updates disabled, not updating...");
        return;
    }
    // Only marks the card as needing a time sync; no request is sent to the box from this event.
    if (card)
        card->requestTimeSync();
}

void CardManager::printCardStatus(KvCLIPrinter& printer)
{
    if (CardBase* card = activeCard())
        card->printStatus(printer);
}
