// The tools menu behind "+", the account memory and the text-file attachment (not built yet).
