#pragma once
// The trim dialog beside the pose editor of PoseFixture (whose layout and
// channel look the dialog copies, as in the program), with the board
// protocol wired to the board simulator. Trims are servo positions; the
// helpers build the 48-byte blocks and the live trim frames.

#include "PoseFixture.h"

#include "editors/HomeDlg.h"
#include "protocol/BoardRecords.h"

#include <QFrame>
#include <array>
#include <initializer_list>
#include <utility>

// 24 trims, all 16384 but the given channels (1..24).
inline std::array<uint16_t, 24> trims(std::initializer_list<std::pair<int, uint16_t>> set = {})
{
    std::array<uint16_t, 24> t;
    t.fill(16384);
    for (const auto& [n, v] : set) t[size_t(n - 1)] = v;
    return t;
}
inline QByteArray block(const std::array<uint16_t, 24>& t)
{
    cmd::TChannelValues v;
    v.Values = t;
    return v.Encode();
}
// A trim file as the dialog saves it.
inline QByteArray trimFileText(const std::array<uint16_t, 24>& t)
{
    QByteArray text = "[TrimData]\r\n";
    for (int n = 1; n <= 24; ++n) text += "CH" + QByteArray::number(n) + "=" + QByteArray::number(t[size_t(n - 1)]) + "\r\n";
    return text + "\r\n";
}

class TrimFixture : public PoseFixture {
protected:
    void SetUp() override
    {
        PoseFixture::SetUp();
        trim = std::make_unique<THomeDlg>();
        trim->CopyLayoutOf(dlg.get());
    }
    void TearDown() override
    {
        trim.reset();
        PoseFixture::TearDown();
    }

    std::array<uint16_t, 24> shown() const
    {
        QByteArray b;
        trim->GetTrimData(b);
        return cmd::TChannelValues::Decode(b).value_or(cmd::TChannelValues{}).Values;
    }
    // The frame of SetTrimLive for channel n (1..24) and position.
    static boardsim::Bytes trimFrame(int n, int position)
    {
        return boardsim::BoardSim::frame({0xFB, 0x00, uint8_t(n - 1), uint8_t(position >> 8), uint8_t(position & 0xFF)});
    }
    // The serial-servo mask with the bits of the given channels (1..24) set.
    static QByteArray mask(std::initializer_list<int> serial)
    {
        cmd::TChannelMask m;
        for (int n : serial) m.SetBit(n - 1, true);
        return m.Encode();
    }

    QLineEdit* trimEdit(int n) const { return trim->Edit(n); }
    plat::ScrollBar* trimBar(int n) const { return trim->Scroll(n); }

    std::unique_ptr<THomeDlg> trim;
};
