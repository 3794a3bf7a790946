-- Strings built by joining words one at a time, then split at their spaces
-- and the words counted in a map: how many words, distinct ones and bytes.
local function split(text, separator)
  local pieces = {}
  local start = 1
  while true do
    local at = string.find(text, separator, start, true)
    if not at then
      pieces[#pieces + 1] = string.sub(text, start)
      return pieces
    end
    pieces[#pieces + 1] = string.sub(text, start, at - 1)
    start = at + #separator
  end
end

local function main(lines, words)
  local vocabulary = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"}
  local counts = {}
  local distinct = 0
  local total, bytes = 0, 0
  for l = 0, lines - 1 do
    local line = ""
    for w = 0, words - 1 do
      local word = vocabulary[(l * 7 + w * 3) % 8 + 1] .. tostring(w % 13)
      if w > 0 then
        line = line .. " "
      end
      line = line .. word
    end
    bytes = bytes + #line
    for _, word in ipairs(split(line, " ")) do
      total = total + 1
      if counts[word] then
        counts[word] = counts[word] + 1
      else
        counts[word] = 1
        distinct = distinct + 1
      end
    end
  end
  print("words: " .. total)
  print("distinct: " .. distinct)
  print("bytes: " .. bytes)
  print("alpha0: " .. counts["alpha0"])
end

main(3000, 200)
