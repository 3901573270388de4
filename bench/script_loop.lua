-- The loop of bench/script_loop.cpp in Lua 5.4, the reference for the
-- script engine's speed: the same four assignments per round, integer and
-- decimal arithmetic and an array of 8 integers, 100,000 rounds per pass.
-- The chunk returns the pass and a check that the loop ran; the benchmark
-- runs it in-process beside the compiled script.
local ROUNDS = 100000

local i, acc, dec = 0, 0, 0.0
local arr = {0, 0, 0, 0, 0, 0, 0, 0}

local function pass()
  for round = 1, ROUNDS do
    acc = acc + round * 3
    arr[round % 8 + 1] = acc - i
    dec = dec + 0.5 * round
    i = acc % 1000
  end
end

local function ran()
  return acc ~= 0 and dec ~= 0.0
end

return pass, ran
