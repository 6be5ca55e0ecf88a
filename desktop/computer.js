// Computer control: modes, the sentence parser, file and application requests (not built yet).
