#include "OrbelAppKit/Core/Sources/Extensions/NSResponder+Extension.h"

#include <iostream>
#include <set>

void insertNextResponder(NSResponder& receiver, NSResponder* responder)
{
    if (!responder)
        return;
    // The order matters: with A followed by C, inserting B first links B to C, then A to B.
    // Reversed, B would be linked to itself.
    responder->setNextResponder(receiver.nextResponder());
    receiver.setNextResponder(responder);
}

void inspectResponderChain(const NSResponder& receiver)
{
    inspectResponderChain(receiver, std::cout);
}

void inspectResponderChain(const NSResponder& receiver, std::ostream& output)
{
    output << "Responder chain :\n";
    // A chain that loops is printed once round.
    std::set<const NSResponder*> seen;
    // The insert fails on a responder already seen, so A, B, A prints two lines and stops.
    for (const NSResponder* responder = &receiver; responder && seen.insert(responder).second;
         responder = responder->nextResponder())
        output << "- " << responder->description() << '\n';
    output.flush();
}
