#pragma once

#include "OrbelFoundation/Core/Sources/Geometry/Orientation.h"
#include "Platform/Foundation/NSCoder.h"
#include "Platform/Foundation/NSObject.h"

#include <memory>

// The archive form of a MovieEdition, under the keys "orientation" (its raw value),
// "horizontalFlipped" and "verticalFlipped". Absent keys read as Up and false; an orientation
// outside 0 to 3 is no valid archive (initWithCoder answers nothing).
class MovieEditionCodingState : public NSObject, public NSCoding {
public:
    MovieEditionCodingState() = default;

    virtual Orientation orientation() const { return m_orientation; }
    virtual void setOrientation(Orientation orientation) { m_orientation = orientation; }
    virtual bool horizontalFlipped() const { return m_horizontalFlipped; }
    virtual void setHorizontalFlipped(bool flipped) { m_horizontalFlipped = flipped; }
    virtual bool verticalFlipped() const { return m_verticalFlipped; }
    virtual void setVerticalFlipped(bool flipped) { m_verticalFlipped = flipped; }

    static std::shared_ptr<MovieEditionCodingState> initWithCoder(NSCoder& coder);
    void encodeWithCoder(NSCoder& coder) const override;

    std::string className() const override { return "MovieEditionCodingState"; }

private:
    Orientation m_orientation = Orientation::Up;
    bool m_horizontalFlipped = false;
    bool m_verticalFlipped = false;
};
